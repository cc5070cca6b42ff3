#include "orvale/app/TestProbe.h"

#include "orvale/app/AppShell.h"
#include "orvale/app/QuilloraService.h"
#include "orvale/display/NotchOverlayController.h"
#include "orvale/display/overlay/NotchOverlayView.h"
#include "orvale/display/views/ElapsedTimeView.h"
#include "orvale/display/views/LevelMetrics.h"
#include "orvale/display/views/SpeechScrollView.h"
#include "orvale/remote/DirectorServer.h"
#include "orvale/speech/SpeechRecognizer.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QMainWindow>
#include <QMessageBox>
#include <QWindow>

namespace {

QString className(const QObject* object)
{
    return QString::fromLatin1(object ? object->metaObject()->className() : "");
}

// The native window's id, 0 until the window manager has shown it on the screen.
qulonglong exposedWindowId(const QWidget* widget)
{
    const QWindow* window = widget ? widget->windowHandle() : nullptr;
    return window && window->isExposed() ? qulonglong(window->winId()) : 0;
}

QString screenRect(const QRect& rect)
{
    return QStringLiteral("%1,%2,%3,%4").arg(rect.x()).arg(rect.y()).arg(rect.width()).arg(rect.height());
}

QString screenPoint(const QWidget* widget)
{
    const QPoint centre = widget->mapToGlobal(widget->rect().center());
    return QStringLiteral("%1,%2").arg(centre.x()).arg(centre.y());
}

} // namespace

bool TestProbe::requested()
{
    return qEnvironmentVariable("ORVALE_TEST_PROBE") == QLatin1String("1");
}

QString TestProbe::serviceName()
{
    return qEnvironmentVariable("ORVALE_TEST_SERVICE_NAME");
}

QVariantMap TestProbe::state() const
{
    QVariantMap state;
    addService(state);
    addWindow(state);
    addSheets(state);
    addQuestions(state);
    addPrompter(state);
    return state;
}

QWidget* TestProbe::mainWindow() const
{
    return m_shell ? m_shell->mainWindow() : nullptr;
}

// The reading service's script and servers.
void TestProbe::addService(QVariantMap& state) const
{
    QuilloraService& service = QuilloraService::shared();
    state.insert(QStringLiteral("launchedExternally"), service.launchedExternally());
    state.insert(QStringLiteral("pages"), service.script().pages());
    state.insert(QStringLiteral("unsaved"), service.script().hasUnsavedChanges());
    state.insert(QStringLiteral("directorToken"), service.directorServer().authToken());
}

// The main window, the focus and the active window; and where a test clicks the main
// window's named buttons: "x,y" on the screen.
void TestProbe::addWindow(QVariantMap& state) const
{
    QWidget* window = mainWindow();
    state.insert(QStringLiteral("mainWindowVisible"), window && window->isVisible());
    if (window)
        state.insert(QStringLiteral("mainWindowId"), exposedWindowId(window));
    state.insert(QStringLiteral("focusClass"), className(QApplication::focusWidget()));
    const QWidget* active = QApplication::activeWindow();
    state.insert(QStringLiteral("activeWindowClass"), className(active));
    state.insert(QStringLiteral("activeWindowId"), exposedWindowId(active));
    QVariantMap mainButtons;
    if (window && window->isVisible()) {
        for (const QAbstractButton* button : window->findChildren<QAbstractButton*>()) {
            if (button->isVisible() && !button->accessibleName().isEmpty())
                mainButtons.insert(button->accessibleName(), screenPoint(button));
        }
    }
    state.insert(QStringLiteral("mainWindowButtons"), mainButtons);
    // The message that says why an edit or a text from outside was not taken, while it shows.
    const QLabel* notice = window ? window->findChild<QLabel*>(QStringLiteral("editNotice")) : nullptr;
    state.insert(QStringLiteral("editNotice"), notice && notice->isVisible() ? notice->text() : QString());
}

// The X windows of the main window's sheets by class, and the page each sheet shows: the one
// of its pages on the screen. And the walkthrough's step, read by name: this library does not
// link the window's.
void TestProbe::addSheets(QVariantMap& state) const
{
    if (QWidget* window = mainWindow()) {
        QVariantMap sheets;
        QVariantMap sheetPages;
        for (const QDialog* sheet : window->findChildren<QDialog*>(QString(), Qt::FindDirectChildrenOnly)) {
            if (!sheet->isVisible())
                continue;
            const QString sheetClass = className(sheet);
            sheets.insert(sheetClass, qulonglong(sheet->internalWinId()));
            for (const QWidget* child : sheet->findChildren<QWidget*>()) {
                const QString name = className(child);
                if (name.endsWith(QLatin1String("Page")) && child->isVisible())
                    sheetPages.insert(sheetClass, name);
            }
        }
        state.insert(QStringLiteral("sheets"), sheets);
        state.insert(QStringLiteral("sheetPages"), sheetPages);
    }
    const QDialog* onboarding = m_shell ? m_shell->onboardingSheet() : nullptr;
    state.insert(QStringLiteral("onboardingVisible"), onboarding && onboarding->isVisible());
    // The settings sheet's live preview: where its miniature is drawn on the screen.
    for (const QWidget* top : QApplication::topLevelWidgets()) {
        if (!top->isVisible() || top->windowTitle() != QLatin1String("Overlay Preview"))
            continue;
        for (const QWidget* child : top->findChildren<QWidget*>()) {
            if (qstrcmp(child->metaObject()->className(), "NotchPreviewContent") == 0)
                state.insert(QStringLiteral("previewArea"),
                             screenRect(child->property("drawnArea").toRect()));
        }
    }
    if (onboarding) {
        for (const QWidget* child : onboarding->findChildren<QWidget*>()) {
            if (qstrcmp(child->metaObject()->className(), "OnboardingView") == 0)
                state.insert(QStringLiteral("onboardingStep"), child->property("step"));
        }
    }
}

// The question on the screen: its texts, and where a test clicks its buttons: "x,y" on the
// screen by label.
void TestProbe::addQuestions(QVariantMap& state) const
{
    QVariantMap buttons;
    if (const QWidget* modal = QApplication::activeModalWidget()) {
        if (const auto* box = qobject_cast<const QMessageBox*>(modal)) {
            state.insert(QStringLiteral("modalText"), box->text());
            state.insert(QStringLiteral("modalInformativeText"), box->informativeText());
        }
        for (const QAbstractButton* button : modal->findChildren<QAbstractButton*>()) {
            if (button->isVisible())
                buttons.insert(button->text(), screenPoint(button));
        }
    }
    state.insert(QStringLiteral("modalButtons"), buttons);
}

// The prompter: its content and listening, and when shown, the text size it draws with,
// where it draws the word at the reading position within its text area and where that word
// comes to rest (the drawn text follows every move of the place with a short animation), and
// where it is on the screen: "x,y,width,height".
void TestProbe::addPrompter(QVariantMap& state) const
{
    NotchOverlayController& overlay = QuilloraService::shared().overlayController();
    const OverlayContent& content = overlay.overlayContent();
    state.insert(QStringLiteral("overlayWords"), content.words());
    state.insert(QStringLiteral("listening"), overlay.speechRecognizer().isListening());
    state.insert(QStringLiteral("overlayPageCount"), content.pageCount());
    state.insert(QStringLiteral("overlayShowPagePicker"), content.showPagePicker());
    QWidget* panel = overlay.panel();
    state.insert(QStringLiteral("overlayVisible"), panel && panel->isVisible());
    state.insert(QStringLiteral("overlayWindowId"), qulonglong(panel ? panel->internalWinId() : 0));
    if (!panel)
        return;
    if (const auto* text = panel->findChild<SpeechScrollView*>()) {
        state.insert(QStringLiteral("overlayTextPixelSize"), text->font().pixelSize());
        const ScrollModel& model = text->scrollModel();
        const qint64 word =
            model.smoothScroll() ? qint64(model.smoothWordProgress()) : model.wordIndexForCharCount();
        const WordBox box = text->layout().wordBox(word);
        state.insert(QStringLiteral("overlayReadingWordY"), box.y + box.height / 2 + text->shownOffset());
        state.insert(QStringLiteral("overlayReadingWordRestY"), box.y + box.height / 2 + model.textOffset());
        state.insert(QStringLiteral("overlayReadingWord"), word);
        state.insert(QStringLiteral("overlayTextHeight"), text->height());
        state.insert(QStringLiteral("overlayTextVisible"), text->isVisible());
    }
    if (exposedWindowId(panel) != 0) {
        const QRect frame = panel->frameGeometry();
        state.insert(QStringLiteral("overlayGeometry"), QStringLiteral("%1,%2,%3,%4")
                                                            .arg(frame.x())
                                                            .arg(frame.y())
                                                            .arg(frame.width())
                                                            .arg(frame.height()));
        // The pinned prompter's plate, the digits of its clock and its text, on the screen.
        if (const auto* view = panel->findChild<NotchOverlayView*>()) {
            const QPoint origin = view->mapToGlobal(QPoint(0, 0));
            state.insert(QStringLiteral("overlayPlateGeometry"),
                         screenRect(view->plateRect().translated(origin).toAlignedRect()));
            const QRectF clock = ElapsedTimeView::drawnRect(
                view->clockRect(), LevelMetrics::formatElapsed(view->elapsedSeconds()), 11);
            state.insert(QStringLiteral("overlayClockGeometry"),
                         screenRect(clock.translated(origin).toAlignedRect()));
            if (const auto* text = view->findChild<SpeechScrollView*>())
                state.insert(QStringLiteral("overlayTextGeometry"),
                             screenRect(QRect(text->mapToGlobal(QPoint(0, 0)), text->size())));
        }
    }
}
