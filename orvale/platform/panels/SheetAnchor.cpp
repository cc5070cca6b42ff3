#include "orvale/platform/panels/SheetAnchor.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QMargins>
#include <QScreen>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <array>

namespace {

constexpr const char* anchoredProperty = "orvaleSheetAnchored";
// Looked at once the sheet is on the screen and again later, for a manager that moves it after
// mapping, or frames it late on a busy machine.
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

// Until Qt knows the sheet's frame (before the manager framed it, or when Qt never noticed: xfwm4
// on a busy machine, which left the sheet 12 px high), the sheet is taken to be framed like its
// window.
QMargins frameMarginsOf(const QWidget* window)
{
    const QRect frame = window->frameGeometry();
    const QRect bare = window->geometry();
    return {bare.left() - frame.left(), bare.top() - frame.top(), frame.right() - bare.right(),
            frame.bottom() - bare.bottom()};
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
    const QRect bare = m_sheet->geometry();
    const bool frameKnown = m_sheet->frameGeometry().size() != bare.size();
    const QRect frame = frameKnown ? m_sheet->frameGeometry() : bare.marginsAdded(frameMarginsOf(owner));
    const QPoint target =
        centredOn(owner->frameGeometry(), frame.size(), screen ? screen->availableGeometry() : QRect());
    if (whenAway && (frame.topLeft() - target).manhattanLength() <= closeEnough)
        return;
    // Knowing no frame, Qt moves the bare sheet, and the manager frames it where it is.
    m_sheet->move(frameKnown ? target : target + (bare.topLeft() - frame.topLeft()));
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
