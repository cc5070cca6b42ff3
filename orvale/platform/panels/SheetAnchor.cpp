#include "orvale/platform/panels/SheetAnchor.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QScreen>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <array>

namespace {

constexpr const char* anchoredProperty = "orvaleSheetAnchored";
// Looked at once the sheet is on the screen and again later, for a manager that moves it after
// mapping, or that frames it late on a busy machine (xfwm4 left the frame where the sheet's
// unframed size had put it, 12 px high, past the look at 250 ms).
constexpr std::array lateLooksMs{0, 250, 1000, 2000};
constexpr int closeEnough = 2;

int centredWithin(int start, int length, int size, int availableStart, int availableLength)
{
    const int at = start + (length - size) / 2;
    if (availableLength <= 0)
        return at;
    // Too large for the screen: its title bar stays on it.
    if (size > availableLength)
        return availableStart;
    return std::clamp(at, availableStart, availableStart + availableLength - size);
}

} // namespace

void SheetAnchor::attach(QDialog* sheet)
{
    if (!sheet || sheet->property(anchoredProperty).toBool())
        return;
    sheet->setProperty(anchoredProperty, true);
    new SheetAnchor(sheet);
}

QPoint SheetAnchor::centredOn(const QRect& windowFrame, const QSize& frameSize, const QRect& available)
{
    const QRect room = available.isValid() ? available : QRect();
    return {
        centredWithin(windowFrame.x(), windowFrame.width(), frameSize.width(), room.x(), room.width()),
        centredWithin(windowFrame.y(), windowFrame.height(), frameSize.height(), room.y(), room.height())};
}

SheetAnchor::SheetAnchor(QDialog* sheet) : QObject(sheet), m_sheet(sheet)
{
    sheet->installEventFilter(this);
    connect(qGuiApp, &QGuiApplication::focusWindowChanged, this, &SheetAnchor::focusMoved);
}

QWidget* SheetAnchor::window() const
{
    QWidget* parent = m_sheet ? m_sheet->parentWidget() : nullptr;
    return parent ? parent->window() : nullptr;
}

bool SheetAnchor::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Show && watched == m_sheet) {
        // Before the sheet maps: the manager is told whose it is and where it goes.
        QWidget* owner = window();
        QWindow* handle = m_sheet->windowHandle();
        if (owner && handle && owner->windowHandle())
            handle->setTransientParent(owner->windowHandle());
        if (handle && handle != m_watchedHandle) {
            handle->installEventFilter(this);
            m_watchedHandle = handle;
        }
        m_lookedAfterMapping = false;
        place(false);
    } else if (event->type() == QEvent::Expose && watched == m_watchedHandle &&
               m_watchedHandle->isExposed() && !m_lookedAfterMapping) {
        m_lookedAfterMapping = true;
        for (const int ms : lateLooksMs)
            QTimer::singleShot(ms, this, [this] { place(true); });
    }
    return QObject::eventFilter(watched, event);
}

void SheetAnchor::place(bool whenAway)
{
    QWidget* owner = window();
    if (!m_sheet || !owner || !owner->isVisible() || !m_sheet->isVisible())
        return;
    const QScreen* screen = owner->screen();
    const QRect frame = m_sheet->frameGeometry();
    const QPoint target =
        centredOn(owner->frameGeometry(), frame.size(), screen ? screen->availableGeometry() : QRect());
    if (whenAway && (frame.topLeft() - target).manhattanLength() <= closeEnough)
        return;
    m_sheet->move(target);
}

void SheetAnchor::focusMoved(QWindow* focus)
{
    QWidget* owner = window();
    if (!focus || !m_sheet || !m_sheet->isVisible() || !owner || focus != owner->windowHandle())
        return;
    // The topmost modal window takes the keyboard: a question over the sheet before the sheet.
    QWidget* modal = QApplication::activeModalWidget();
    QWidget* target = modal && modal->isVisible() ? modal : m_sheet.data();
    target->raise();
    target->activateWindow();
}
