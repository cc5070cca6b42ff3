/*
 * Builds the teleprompter settings page and keeps it in step with NotchSettings. The constructor
 * creates the controls once; a user's action writes to the settings, whose changed signal runs
 * sync(), and that copies the stored values back into the controls and shows or hides the blocks
 * that depend on them. The settings, not the controls, are therefore the source of truth. The
 * screen lists take a separate path through refreshOverlayScreens(), which the constructor does
 * not call, so the owner or a picker has to ask for it.
 */
#include "orvale/settings/TeleprompterPage.h"

#include "orvale/settings/CheckRow.h"
#include "orvale/settings/ScreenPicker.h"
#include "orvale/settings/SegmentedControl.h"
#include "orvale/settings/SettingsRows.h"
#include "orvale/settings/StepSlider.h"
#include "orvale/settings/SwitchRow.h"
#include "orvale/settings/SymbolView.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <cmath>

namespace {

// In the same order as the two labels given to m_countdownControl; the shared index is all that
// ties a label to its value, so add or move them in both places.
constexpr std::array<qint64, 2> countdownChoices = {3, 5};

// Wrapping a group in a widget of its own lets sync() show or hide the whole group with one
// setVisible().
QWidget* block(QWidget* parent, int spacing)
{
    auto* widget = new QWidget(parent);
    widget->setLayout(SettingsRows::stack(spacing));
    return widget;
}

// Labels come out in the order of allOptions<T>(), so the index of a clicked segment can be used
// directly to look up its option.
template <typename T> QStringList segmentLabels(const std::function<QString(T)>& label)
{
    QStringList labels;
    for (const auto& option : allOptions<T>())
        labels.append(label(option.value));
    return labels;
}

// The way back from a stored value to its segment. A value that is not among the options gives -1,
// which sync() hands on to setCurrentIndex() as it is.
template <typename T> int indexOf(T value)
{
    const auto options = allOptions<T>();
    for (size_t i = 0; i < options.size(); ++i)
        if (options[i].value == value)
            return int(i);
    return -1;
}

// The Esc hint's faint rounded backing.
class HintBox : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), 8, 8);
        // Derived from the text colour at 4 per cent, so the tint follows the palette, dark on a
        // light theme and light on a dark one.
        QColor fill = palette().color(QPalette::WindowText);
        fill.setAlphaF(0.04f);
        painter.fillPath(path, fill);
    }
};

} // namespace

TeleprompterPage::TeleprompterPage(NotchSettings& settings, const SettingsSources& sources, QWidget* parent)
    : QWidget(parent), m_settings(settings), m_sources(sources.withDefaults())
{
    QVBoxLayout* column = SettingsRows::pageColumn(this);
    // These labels are written by hand, yet the handler below turns the index into
    // allOptions<OverlayMode>()[index]. Their order must match that list, or a click would store a
    // different placement from the one shown.
    m_placement = new SegmentedControl({tr("Pinned to Top"), tr("Floating Window"), tr("Fullscreen")}, this);
    m_placement->setAccessibleName(tr("Placement"));
    connect(m_placement, &SegmentedControl::activated, this,
            [this](int index) { m_settings.setOverlayMode(allOptions<OverlayMode>()[size_t(index)].value); });
    column->addWidget(m_placement);
    m_placementCaption = SettingsRows::caption(QString(), this);
    column->addWidget(m_placementCaption);

    // All three sections are built and stay in the column for the life of the page; sync() shows
    // the one that fits the placement, and hidden widgets take no room in the layout.
    m_pinned = buildPinned();
    column->addWidget(m_pinned);
    m_floating = buildFloating();
    column->addWidget(m_floating);
    m_fullscreen = buildFullscreen();
    column->addWidget(m_fullscreen);

    column->addWidget(SettingsRows::divider(this));
    m_elapsed = new CheckRow(tr("Elapsed Time"),
                             tr("Display a running timer while the teleprompter is active."), this);
    connect(m_elapsed, &CheckRow::clickedByUser, this,
            [this](bool on) { m_settings.setShowElapsedTime(on); });
    column->addWidget(m_elapsed);
    // X11 lets every client read every window, so the setting is kept but cannot act.
    m_screenShare = new CheckRow(
        tr("Hide from Screen Sharing"),
        tr("Hide the overlay from screen recordings and video calls.") + QLatin1Char('\n') +
            tr("Not available on this system: any program on this desktop can capture every window."),
        this);
    // No clickedByUser handler is connected for this row, so the page leaves the stored setting as
    // it is.
    m_screenShare->box()->setEnabled(false);
    m_screenShare->setEnabled(false);
    column->addWidget(m_screenShare);
    column->addWidget(SettingsRows::divider(this));

    column->addWidget(
        SettingsRows::label(tr("Pagination"), 13, QFont::DemiBold, SettingsRows::Tone::primary, this));
    m_autoNext = new CheckRow(tr("Auto Next Page"),
                              tr("Automatically advance to the next page after a countdown."), this);
    connect(m_autoNext, &CheckRow::clickedByUser, this, [this](bool on) { m_settings.setAutoNextPage(on); });
    column->addWidget(m_autoNext);
    m_countdown = block(this, 6);
    m_countdown->layout()->addWidget(SettingsRows::sectionHeader(tr("Countdown"), m_countdown));
    m_countdownControl = new SegmentedControl({tr("3 seconds"), tr("5 seconds")}, m_countdown);
    m_countdownControl->setAccessibleName(tr("Countdown"));
    // The index picks from countdownChoices: the second segment, index 1, stores 5.
    connect(m_countdownControl, &SegmentedControl::activated, this,
            [this](int index) { m_settings.setAutoNextPageDelay(countdownChoices[size_t(index)]); });
    m_countdown->layout()->addWidget(m_countdownControl);
    column->addWidget(m_countdown);

    // Connected only now because sync() dereferences the controls created above. Whatever key
    // changed, the whole page is read again, and the direct call that follows supplies the first
    // values.
    connect(&m_settings, &NotchSettings::changed, this, [this](NotchSettings::Key) { sync(); });
    sync();
}

// Besides returning the section, this sets the members for its controls, which sync() uses without
// null checks. The constructor puts the result into the column.
QWidget* TeleprompterPage::buildPinned()
{
    QWidget* section = block(this, 14);
    auto* layout = section->layout();
    layout->addWidget(SettingsRows::divider(section));
    layout->addWidget(SettingsRows::sectionHeader(tr("Display"), section));
    // Built from the option list itself, so label order and index lookup cannot drift apart here.
    m_displayMode = new SegmentedControl(segmentLabels<NotchDisplayMode>([](NotchDisplayMode mode) {
                                             return mode == NotchDisplayMode::followMouse
                                                        ? tr("Follow Mouse")
                                                        : tr("Fixed Display");
                                         }),
                                         section);
    m_displayMode->setAccessibleName(tr("Display"));
    connect(m_displayMode, &SegmentedControl::activated, this, [this](int index) {
        m_settings.setNotchDisplayMode(allOptions<NotchDisplayMode>()[size_t(index)].value);
    });
    layout->addWidget(m_displayMode);
    m_displayModeCaption = SettingsRows::caption(QString(), section);
    layout->addWidget(m_displayModeCaption);
    m_pinnedScreens = new ScreenPicker(m_settings, NotchSettings::Key::pinnedScreenID, std::nullopt, section);
    // Both pickers ask the same method, so a refresh requested from either one renews the list in
    // both.
    connect(m_pinnedScreens, &ScreenPicker::refreshRequested, this, &TeleprompterPage::refreshOverlayScreens);
    layout->addWidget(m_pinnedScreens);
    layout->addWidget(SettingsRows::divider(section));
    m_transparency = new SwitchRow(tr("Transparency"), section);
    connect(m_transparency, &SwitchRow::toggledByUser, this,
            [this](bool on) { m_settings.setOverlayTransparency(on); });
    layout->addWidget(m_transparency);
    layout->addWidget(SettingsRows::caption(
        tr("Makes the overlay see-through so desktop content shows through."), section));
    // Created without a parent; sliderBlock() gives it one straight away and also fills
    // m_amountText.
    m_amountSlider = new StepSlider(0.2, 0.95, {.numerator = 1, .denominator = 20});
    m_amount = sliderBlock(tr("Amount"), m_amountSlider, m_amountText, tr("More transparent"),
                           tr("Less transparent"));
    connect(m_amountSlider, &StepSlider::valueMoved, this,
            [this](double value) { m_settings.setOverlayTransparencyOpacity(value); });
    layout->addWidget(m_amount);
    return section;
}

// Works like buildPinned(). The glass switch does not touch the opacity block directly: it stores
// its value, and sync() then shows or hides the block.
QWidget* TeleprompterPage::buildFloating()
{
    QWidget* section = block(this, 14);
    auto* layout = section->layout();
    layout->addWidget(SettingsRows::divider(section));
    m_followCursor = new SwitchRow(tr("Follow Cursor"), section);
    connect(m_followCursor, &SwitchRow::toggledByUser, this,
            [this](bool on) { m_settings.setFollowCursorWhenUndocked(on); });
    layout->addWidget(m_followCursor);
    layout->addWidget(
        SettingsRows::caption(tr("The window follows your cursor and sticks to its bottom-right."), section));
    layout->addWidget(SettingsRows::divider(section));
    m_glass = new SwitchRow(tr("Glass Effect"), section);
    connect(m_glass, &SwitchRow::toggledByUser, this,
            [this](bool on) { m_settings.setFloatingGlassEffect(on); });
    layout->addWidget(m_glass);
    m_opacitySlider = new StepSlider(0.0, 0.6, {.numerator = 1, .denominator = 20});
    // An empty lower text makes sliderBlock() leave out the row of end labels under the slider.
    m_opacity = sliderBlock(tr("Opacity"), m_opacitySlider, m_opacityText, QString(), QString());
    connect(m_opacitySlider, &StepSlider::valueMoved, this,
            [this](double value) { m_settings.setGlassOpacity(value); });
    layout->addWidget(m_opacity);
    return section;
}

QWidget* TeleprompterPage::buildFullscreen()
{
    QWidget* section = block(this, 14);
    auto* layout = section->layout();
    layout->addWidget(SettingsRows::divider(section));
    layout->addWidget(SettingsRows::sectionHeader(tr("Display"), section));
    // Bound to a key of its own, so the full-screen display is chosen independently of the pinned
    // one.
    m_fullscreenScreens =
        new ScreenPicker(m_settings, NotchSettings::Key::fullscreenScreenID, std::nullopt, section);
    connect(m_fullscreenScreens, &ScreenPicker::refreshRequested, this,
            &TeleprompterPage::refreshOverlayScreens);
    layout->addWidget(m_fullscreenScreens);

    auto* hint = new HintBox(section);
    auto* row = new QHBoxLayout(hint);
    row->setContentsMargins(10, 10, 10, 10);
    row->setSpacing(6);
    row->addWidget(new SymbolView(QStringLiteral("escape"), 11,
                                  SettingsRows::toneColor(SettingsRows::Tone::secondary), hint),
                   0, Qt::AlignVCenter);
    row->addWidget(SettingsRows::caption(tr("Press Esc to stop the teleprompter."), hint), 1,
                   Qt::AlignVCenter);
    layout->addWidget(hint);
    return section;
}

// Stacks a title with its value, the slider and optional end labels in one block. valueText is an
// output: it receives the new label, which stays empty until sync() writes the percentage. The
// slider is reparented to the block, which from then on owns it. Only lower decides whether the
// end labels appear; an upper text given alone is not shown.
QWidget* TeleprompterPage::sliderBlock(const QString& name, StepSlider* slider, QLabel*& valueText,
                                       const QString& lower, const QString& upper)
{
    QWidget* result = block(this, 6);
    slider->setParent(result);
    slider->setAccessibleName(name);
    QLabel* title = SettingsRows::label(name, 12, QFont::Normal, SettingsRows::Tone::secondary, result);
    valueText = SettingsRows::label(QString(), 11, QFont::Normal, SettingsRows::Tone::tertiary, result, true);
    result->layout()->addWidget(SettingsRows::labelledRow(title, valueText, result));
    result->layout()->addWidget(slider);
    if (!lower.isEmpty())
        result->layout()->addWidget(SettingsRows::labelledRow(
            SettingsRows::label(lower, 10, QFont::Normal, SettingsRows::Tone::tertiary, result),
            SettingsRows::label(upper, 10, QFont::Normal, SettingsRows::Tone::tertiary, result), result));
    return result;
}

QString TeleprompterPage::percentText(double value)
{
    // Truncated before formatting, because zero decimals alone would round: 0.458 becomes 45.8 and
    // shows as 45%, not 46%.
    return QString::number(std::trunc(value * 100), 'f', 0) + QLatin1Char('%');
}

QString TeleprompterPage::placementCaption(OverlayMode mode)
{
    switch (mode) {
    case OverlayMode::pinned:
        return tr("Anchored to the top edge of your screen, centred.");
    case OverlayMode::floating:
        return tr("A draggable window you can place anywhere. Always on top.");
    case OverlayMode::fullscreen:
        return tr("Fullscreen teleprompter on the selected display. Press Esc to stop.");
    }
    // Reached only for a mode that has no case above; the caption is then empty.
    return {};
}

QString TeleprompterPage::displayModeCaption(NotchDisplayMode mode)
{
    return mode == NotchDisplayMode::followMouse
               ? tr("The overlay moves to whichever display your mouse is on.")
               : tr("The overlay stays on the selected display.");
}

// Reads the screens afresh, hands the list to both pickers, then stores the main screen wherever
// no screen has been chosen. An id of 0 counts as not chosen; any other id is kept, even when that
// screen is not in the new list.
void TeleprompterPage::refreshOverlayScreens()
{
    m_overlayScreens = m_sources.screens->screens();
    const std::optional<int> main = m_sources.screens->mainScreenIndex();
    m_pinnedScreens->setScreens(m_overlayScreens);
    m_fullscreenScreens->setScreens(m_overlayScreens);
    // Without a main screen, or with an index outside the list, as any index is when the list is
    // empty, the stored ids are left alone. The pickers have their new list by then.
    if (!main || *main < 0 || *main >= m_overlayScreens.size())
        return;
    const quint32 mainId = m_overlayScreens[*main].id;
    if (m_settings.pinnedScreenID() == 0)
        m_settings.setPinnedScreenID(mainId);
    if (m_settings.fullscreenScreenID() == 0)
        m_settings.setFullscreenScreenID(mainId);
}

// Copies in one direction, from settings to controls. It runs in answer to a settings change, so
// what it calls must not report a user action, or each update would write to the settings again.
// That is why the sliders use setValueQuietly(), and why SwitchRow::setChecked() does not raise
// toggledByUser.
void TeleprompterPage::sync()
{
    const NotchSettings& s = m_settings;
    const OverlayMode mode = s.overlayMode();
    m_placement->setCurrentIndex(indexOf(mode));
    m_placementCaption->setText(placementCaption(mode));
    m_pinned->setVisible(mode == OverlayMode::pinned);
    m_floating->setVisible(mode == OverlayMode::floating);
    m_fullscreen->setVisible(mode == OverlayMode::fullscreen);

    m_displayMode->setCurrentIndex(indexOf(s.notchDisplayMode()));
    m_displayModeCaption->setText(displayModeCaption(s.notchDisplayMode()));
    // Choosing a screen matters only when the overlay is fixed to one; with follow mouse the
    // picker is hidden and its stored choice remains.
    m_pinnedScreens->setVisible(s.notchDisplayMode() == NotchDisplayMode::fixedDisplay);
    m_transparency->setChecked(s.overlayTransparency());
    // The slider and its text are updated even while the block is hidden, so they are right as
    // soon as it appears.
    m_amount->setVisible(s.overlayTransparency());
    m_amountSlider->setValueQuietly(s.overlayTransparencyOpacity());
    m_amountText->setText(percentText(s.overlayTransparencyOpacity()));

    m_followCursor->setChecked(s.followCursorWhenUndocked());
    m_glass->setChecked(s.floatingGlassEffect());
    m_opacity->setVisible(s.floatingGlassEffect());
    m_opacitySlider->setValueQuietly(s.glassOpacity());
    m_opacityText->setText(percentText(s.glassOpacity()));

    m_elapsed->setChecked(s.showElapsedTime());
    // Never shown as on: nothing hides the overlay here, whatever the stored value says.
    m_screenShare->setChecked(false);
    m_autoNext->setChecked(s.autoNextPage());
    m_countdown->setVisible(s.autoNextPage());
    // Stays at -1 when the stored delay is neither choice, so no segment is claimed to match. A
    // stored 5 gives 1.
    int countdown = -1;
    for (size_t i = 0; i < countdownChoices.size(); ++i)
        if (countdownChoices[i] == s.autoNextPageDelay())
            countdown = int(i);
    m_countdownControl->setCurrentIndex(countdown);
}
