/*
 * Builds the settings dialog and keeps it in step with the live overlay preview. The constructor
 * makes the preview, then the sidebar and the stack, then the pages, because pages go into the
 * stack and selecting a tab needs both buttons and pages. Setting changes, the application's state
 * and the sheet's show and hide events drive the preview. Whatever may change the area it covers
 * leads to a queued placement that moves the sheet and its parent window away; closing the sheet
 * puts the window back.
 */
#include "orvale/settings/SettingsView.h"

#include "orvale/app/AnimatedChange.h"
#include "orvale/app/QuilloraService.h"
#include "orvale/app/Style.h"
#include "orvale/core/NotchSettings.h"
#include "orvale/core/SharedColors.h"
#include "orvale/display/overlay/Easing.h"
#include "orvale/settings/AppearancePage.h"
#include "orvale/settings/DirectorPage.h"
#include "orvale/settings/ExternalPage.h"
#include "orvale/settings/FooterButton.h"
#include "orvale/settings/GuidancePage.h"
#include "orvale/settings/PreviewControl.h"
#include "orvale/settings/RemotePage.h"
#include "orvale/settings/SettingsRows.h"
#include "orvale/settings/SettingsTabButton.h"
#include "orvale/settings/SheetPlacement.h"
#include "orvale/settings/TeleprompterPage.h"

#include <QApplication>
#include <QButtonGroup>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

namespace {

// The sidebar's faint backing.
class SidebarBacking : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), Style::primaryAt(palette(), 0.04));
    }
};

QFrame* verticalDivider(QWidget* parent)
{
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::VLine);
    line->setFrameShadow(QFrame::Plain);
    line->setFixedWidth(1);
    QPalette palette = line->palette();
    // A plain frame line is drawn in the WindowText colour, so the faint tint goes into that role.
    palette.setColor(QPalette::WindowText, Style::primaryAt(QApplication::palette(), 0.12));
    line->setPalette(palette);
    return line;
}

} // namespace

SettingsView::SettingsView(NotchSettings& settings, QuilloraService& service, const SettingsSources& sources,
                           QWidget* parent)
    : QDialog(parent), m_settings(settings), m_service(service), m_sources(sources.withDefaults())
{
    setWindowTitle(tr("Settings"));
    setWindowModality(Qt::WindowModal);
    setFixedWidth(500);
    setMinimumHeight(280);
    // On a small or much scaled screen the sheet is as tall as fits, not taller.
    const QSize size = Style::fittedSize(QSize(500, 500), parent);
    // The sheet opens at its greatest height and can only be made shorter. The limit never drops
    // below the minimum: a fitted height of 240 still gives 280, which then is the only height
    // allowed.
    setMaximumHeight(std::max(280, size.height()));
    resize(500, std::max(280, size.height()));
    // withDefaults() has filled in every source, so the factory can be called without a check. A
    // caller's factory may still return null, which is why uses of m_preview are guarded.
    m_preview = m_sources.makePreview();
    if (m_preview)
        m_preview->setAreaChangedHandler([this] { keepClearOfPreviewSoon(); });
    // Child widgets inherit this palette, so the focus outline of the tab buttons takes the accent
    // colour too.
    QPalette accented = palette();
    accented.setColor(QPalette::Highlight, appAccentColor());
    setPalette(accented);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(buildSidebar());
    row->addWidget(verticalDivider(this));

    auto* content = new QVBoxLayout;
    content->setContentsMargins(0, 0, 0, 0);
    content->setSpacing(0);
    m_stack = new QStackedWidget(this);
    content->addWidget(m_stack, 1);
    content->addWidget(SettingsRows::divider(this));
    content->addWidget(buildFooter());
    row->addLayout(content, 1);

    // Needs m_stack, which addPage() fills, and must come before selectTab(), which looks the page
    // up.
    createPages();
    selectTab(SettingsTab::appearance);
    keepReturnForDone();

    // The key travels as an int because the header only forward-declares NotchSettings and so
    // cannot name its nested Key.
    connect(&m_settings, &NotchSettings::changed, this,
            [this](NotchSettings::Key key) { settingChanged(int(key)); });
    connect(qApp, &QGuiApplication::applicationStateChanged, this, &SettingsView::applicationStateChanged);
}

SettingsView::~SettingsView()
{
    // The handler captures this sheet, so it is cleared first: no area change during the teardown
    // can call into it.
    if (m_preview) {
        m_preview->setAreaChangedHandler({});
        m_preview->dismiss();
    }
}

QWidget* SettingsView::buildSidebar()
{
    auto* sidebar = new SidebarBacking(this);
    sidebar->setFixedWidth(155);
    auto* column = new QVBoxLayout(sidebar);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(2);
    QLabel* caption = SettingsRows::label(tr("Settings").toUpper(), 11, QFont::DemiBold,
                                          SettingsRows::Tone::tertiary, sidebar);
    caption->setContentsMargins(10, 0, 10, 6);
    column->addWidget(caption);
    // The exclusive group unchecks the previous button whenever another is checked, by a click or
    // from selectTab().
    auto* group = new QButtonGroup(sidebar);
    group->setExclusive(true);
    for (SettingsTab tab : SettingsTabs::all) {
        auto* button = new SettingsTabButton(tab, sidebar);
        group->addButton(button);
        m_tabButtons.insert(tab, button);
        column->addWidget(button);
        // setChecked() does not emit clicked, so selectTab() can check the button without being
        // called a second time.
        connect(button, &QAbstractButton::clicked, this, [this, tab] { selectTab(tab); });
    }
    column->addStretch(1);
    return sidebar;
}

QWidget* SettingsView::buildFooter()
{
    auto* footer = new QWidget(this);
    auto* row = new QHBoxLayout(footer);
    row->setContentsMargins(12, 12, 12, 12);
    m_reset = new FooterButton(tr("Reset All"), footer);
    m_reset->setFlat(true);
    m_reset->setAutoDefault(false);
    SettingsRows::setTone(m_reset, SettingsRows::Tone::secondary);
    QPalette palette = m_reset->palette();
    palette.setColor(QPalette::ButtonText, SettingsRows::toneColor(SettingsRows::Tone::secondary));
    m_reset->setPalette(palette);
    connect(m_reset, &QPushButton::clicked, this, &SettingsView::requestResetAll);
    row->addWidget(m_reset);
    row->addStretch(1);
    m_done = new FooterButton(tr("Done"), footer);
    m_done->setDefault(true);
    // accept() hides the sheet, so hideEvent() takes care of the preview and the window's
    // position.
    connect(m_done, &QPushButton::clicked, this, &QDialog::accept);
    row->addWidget(m_done);
    return footer;
}

// The one place where each tab gets its page and the refresh it runs when it appears.
void SettingsView::createPages()
{
    // Pages are made without a parent; addPage() hands each one to the stack or to a scroll area,
    // which then owns it. The refresh lambdas keep bare pointers and rely on that ownership.
    auto* appearance = new AppearancePage(m_settings, m_sources);
    addPage(SettingsTab::appearance, appearance, Wrap::scrolled, {});
    auto* guidance = new GuidancePage(m_settings, m_sources);
    addPage(SettingsTab::guidance, guidance, Wrap::fixed, [guidance] { guidance->refresh(); });
    auto* teleprompter = new TeleprompterPage(m_settings, m_sources);
    addPage(SettingsTab::teleprompter, teleprompter, Wrap::scrolled,
            [teleprompter] { teleprompter->refresh(); });
    auto* external = new ExternalPage(m_settings, m_sources);
    addPage(SettingsTab::external, external, Wrap::fixed, [external] { external->refresh(); });
    auto* remote = new RemotePage(m_settings, m_service, m_sources);
    addPage(SettingsTab::browser, remote, Wrap::scrolled, [remote] { remote->refresh(); });
    auto* director = new DirectorPage(m_settings, m_service, m_sources);
    addPage(SettingsTab::director, director, Wrap::scrolled, [director] { director->refresh(); });
}

void SettingsView::addPage(SettingsTab tab, QWidget* page, Wrap wrap, std::function<void()> refresh)
{
    // What the stack holds: the page itself, or the scroll area around it.
    QWidget* shown = page;
    if (wrap == Wrap::scrolled) {
        auto* scroll = new QScrollArea(m_stack);
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // Tab goes to the page's controls, not to a frame that shows no focus.
        scroll->setFocusPolicy(Qt::NoFocus);
        scroll->setWidget(page);
        scroll->viewport()->setAutoFillBackground(false);
        // setWidget() switches the page's background fill on, so this has to follow it; otherwise
        // the page would paint over the sheet's background.
        page->setAutoFillBackground(false);
        shown = scroll;
    }
    m_stack->addWidget(shown);
    // The map keeps the page, not its scroll area, so page() returns the real page and selectTab()
    // has to climb to the stack's child.
    m_pages.insert(tab, Page{.widget = page, .refresh = std::move(refresh)});
}

QWidget* SettingsView::page(SettingsTab tab) const
{
    return m_pages.value(tab).widget;
}

SettingsTabButton* SettingsView::tabButton(SettingsTab tab) const
{
    return m_tabButtons.value(tab);
}

// Serves both sidebar clicks and calls from code, so it sets the button's state as well as the
// page. The page is refreshed after it has become the stack's current one.
void SettingsView::selectTab(SettingsTab tab)
{
    m_selectedTab = tab;
    if (SettingsTabButton* button = m_tabButtons.value(tab))
        button->setChecked(true);
    const Page entry = m_pages.value(tab);
    if (!entry.widget)
        return;
    QWidget* shown = entry.widget;
    // Climbs to the direct child of the stack, the only kind of widget setCurrentWidget() accepts.
    // A scrolled page goes up through the viewport to the scroll area; a fixed page is there
    // already.
    while (shown->parentWidget() && shown->parentWidget() != m_stack)
        shown = shown->parentWidget();
    m_stack->setCurrentWidget(shown);
    if (entry.refresh)
        entry.refresh();
    // Comes after the refresh, so that push buttons the refresh may have added are covered as
    // well.
    keepReturnForDone();
}

// Push buttons inside a dialog are auto-default unless told otherwise, so the whole sheet is
// searched again on each tab change and each show, not just once.
void SettingsView::keepReturnForDone()
{
    // A focused auto-default button would take Return from Done.
    for (QPushButton* button : findChildren<QPushButton*>())
        if (button != m_done)
            button->setAutoDefault(false);
}

void SettingsView::requestResetAll()
{
    if (m_sources.confirmReset(this))
        resetAllSettings();
}

void SettingsView::resetAllSettings()
{
    using Key = NotchSettings::Key;
    // The store's own order, with the full-screen screen among the placement settings after
    // the following switch; each server switch already comes before its port.
    QList<Key> order;
    // Counts on the keys being numbered from 0 to keyCount - 1 without gaps.
    for (int k = 0; k < NotchSettings::keyCount; ++k)
        order.append(Key(k));
    // Both indices are taken before the move, and the second is the final place. With the switch
    // at 5 and the screen at 9, the screen lands at 6 and the keys from 6 to 8 shift up by one.
    // This works as long as the screen's key comes later in the enum than the switch's.
    order.move(order.indexOf(Key::fullscreenScreenID), order.indexOf(Key::followCursorWhenUndocked) + 1);
    // One reset is one write of the settings file, not one per setting.
    const SettingsWriteBatch batch(m_settings.backend());
    // The controls on screen ease over to the defaults together.
    AnimatedChange::run(resetMs, Easing::easeInOut(), [&] {
        for (Key key : order) {
            m_settings.writeDefault(key);
            // A director session would put its remembered mode back when it ends.
            if (key == Key::listeningMode)
                m_service.forgetDirectorListeningMode();
        }
    });
}

// Runs when the sheet is shown and again when the application becomes active. Full-screen mode
// gets no preview here.
void SettingsView::showPreviewOnAppear()
{
    if (!m_preview || m_settings.overlayMode() == OverlayMode::fullscreen)
        return;
    m_preview->show(m_settings);
    if (m_settings.overlayMode() == OverlayMode::floating && m_settings.followCursorWhenUndocked()) {
        // The sheet is the timer's context, so the call is dropped if the sheet is destroyed
        // within the 100 ms.
        QTimer::singleShot(100, this, [this] {
            // The sheet may have gone to the background or changed mode meanwhile.
            if (isVisible() && m_applicationActive && m_settings.overlayMode() == OverlayMode::floating &&
                m_settings.followCursorWhenUndocked())
                m_preview->startFollowingCursor(m_settings);
        });
    }
}

void SettingsView::applicationStateChanged(Qt::ApplicationState state)
{
    // Recorded before the early return, so the flag is right even if the state changes while the
    // sheet is hidden; the delayed follow and settingChanged() both read it.
    m_applicationActive = state == Qt::ApplicationActive;
    if (!m_preview || !isVisible())
        return;
    if (state == Qt::ApplicationActive) {
        showPreviewOnAppear();
        keepClearOfPreviewSoon();
    } else
        m_preview->orderOut();
}

// Works in two passes: the first switch brings the preview in line with the setting, the second
// asks for a new placement if the key can affect the area the preview covers. A hidden sheet
// ignores changes, since showEvent() starts the preview from the current settings.
void SettingsView::settingChanged(int key)
{
    if (!m_preview || !isVisible())
        return;
    switch (NotchSettings::Key(key)) {
    case NotchSettings::Key::followCursorWhenUndocked:
        // Stopping does not depend on the application being active, but starting does: a
        // background application must not have a panel chasing the cursor.
        if (!m_settings.followCursorWhenUndocked() || m_settings.overlayMode() != OverlayMode::floating)
            m_preview->stopFollowingCursor();
        else if (m_applicationActive)
            m_preview->startFollowingCursor(m_settings);
        break;
    case NotchSettings::Key::overlayMode:
        if (m_settings.overlayMode() == OverlayMode::fullscreen) {
            m_preview->orderOut();
            break;
        }
        // In the background the panel stays away; coming back shows it in the new mode.
        if (!m_applicationActive)
            break;
        m_preview->show(m_settings);
        if (m_settings.overlayMode() == OverlayMode::floating && m_settings.followCursorWhenUndocked())
            m_preview->startFollowingCursor(m_settings);
        else if (m_preview->isFollowing())
            m_preview->stopFollowingCursor();
        break;
    default:
        break;
    }
    switch (NotchSettings::Key(key)) {
    case NotchSettings::Key::notchWidth:
    case NotchSettings::Key::textAreaHeight:
    case NotchSettings::Key::overlayMode:
    case NotchSettings::Key::followCursorWhenUndocked:
    case NotchSettings::Key::showElapsedTime:
        keepClearOfPreviewSoon();
        break;
    default:
        break;
    }
}

// A queued call is dropped if the sheet is destroyed first. Several in a row do no harm: once the
// sheet is clear, clearOf() returns nothing and the later calls end early.
void SettingsView::keepClearOfPreviewSoon()
{
    // After the preview's own reaction to the same change.
    QMetaObject::invokeMethod(this, &SettingsView::keepClearOfPreview, Qt::QueuedConnection);
}

void SettingsView::keepClearOfPreview()
{
    if (!m_preview || !isVisible() || !screen())
        return;
    const std::optional<QRect> covered = m_preview->drawnArea(m_settings);
    if (!covered)
        return;
    // frameGeometry() includes the window's frame and height() does not, so their difference is
    // the frame's share: 530 against 500 gives 30.
    const QRect frame = frameGeometry();
    const std::optional<SheetPlacement::Move> step = SheetPlacement::clearOf(
        {.frame = frame, .frameExtraHeight = frame.height() - height(), .minimumHeight = minimumHeight()},
        *covered, screen()->availableGeometry());
    if (!step)
        return;
    // The window goes with its sheet, and back when the sheet closes.
    if (QWidget* window = parentWidget() ? parentWidget()->window() : nullptr) {
        // Only the first move records the position. A window at y 100 that moves down by 40 and
        // later by 20 still goes home to 100.
        if (!m_windowHome)
            m_windowHome = window->pos();
        window->move(window->pos() + step->by);
    }
    if (step->height)
        resize(width(), *step->height);
    // The sheet is a top-level window with a position of its own, so it takes the same step as its
    // parent window.
    move(pos() + step->by);
}

// Watches the sheet's native window, installed by showEvent(), for the first expose. The event is
// only observed and goes on to the base class.
bool SettingsView::eventFilter(QObject* watched, QEvent* event)
{
    // Placed once the window manager has framed the sheet, so that its frame is known.
    if (event->type() == QEvent::Expose && watched == windowHandle() && windowHandle()->isExposed()) {
        // One placement per showing is enough; the next showEvent() installs the filter again.
        windowHandle()->removeEventFilter(this);
        keepClearOfPreviewSoon();
    }
    return QDialog::eventFilter(watched, event);
}

void SettingsView::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    keepReturnForDone();
    showPreviewOnAppear();
    if (windowHandle())
        windowHandle()->installEventFilter(this);
    // A first placement with the frame as known so far; the expose filter asks for another once
    // the window is really on screen.
    keepClearOfPreviewSoon();
}

void SettingsView::hideEvent(QHideEvent* event)
{
    QDialog::hideEvent(event);
    // The preview goes away on any hide, but the window moves home only when the sheet itself was
    // closed, as checked below.
    if (m_preview)
        m_preview->dismiss();
    // Hidden with its window (for a reading), the sheet comes back with it where it was.
    if (!isHidden())
        return;
    if (QWidget* window = parentWidget() ? parentWidget()->window() : nullptr; window && m_windowHome)
        window->move(*m_windowHome);
    // Forgotten so that a later showing records the window's position afresh.
    m_windowHome.reset();
}
