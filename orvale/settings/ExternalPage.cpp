/*
 * Lets the user choose the external prompter's output, mirror axis and target screen, and writes
 * the choices to NotchSettings. The mode and axis controls don't update the page themselves: a
 * choice changes the settings, whose changed signal runs sync, which sets segments, captions and
 * visible sections from the stored values. The screen list takes a separate path through refresh,
 * which the constructor doesn't call, so the page hands the picker no screens until the first
 * refresh.
 */
#include "orvale/settings/ExternalPage.h"

#include "orvale/core/NotchSettings.h"
#include "orvale/settings/ScreenPicker.h"
#include "orvale/settings/SegmentedControl.h"
#include "orvale/settings/SettingsRows.h"

#include <QLabel>
#include <QVBoxLayout>

namespace {

QString modeCaptionText(ExternalDisplayMode mode)
{
    switch (mode) {
    case ExternalDisplayMode::off:
        return QStringLiteral("No external display output.");
    case ExternalDisplayMode::teleprompter:
        return QStringLiteral("Fullscreen teleprompter on the selected display.");
    case ExternalDisplayMode::mirror:
        return QStringLiteral("Horizontally flipped for use with a prompter mirror rig.");
    }
    // Reached only for a number outside the enumerators, which the cast from a segment index would
    // allow.
    return {};
}

QString axisCaptionText(MirrorAxis axis)
{
    switch (axis) {
    case MirrorAxis::horizontal:
        return QStringLiteral("Flipped left-to-right. Standard for prompter mirror rigs.");
    case MirrorAxis::vertical:
        return QStringLiteral("Flipped top-to-bottom.");
    case MirrorAxis::both:
        return QStringLiteral("Flipped on both axes (rotated 180°).");
    }
    return {};
}

// A divider, a section header and what follows it, shown and hidden as one.
QWidget* dividedSection(const QString& title, QWidget* parent, QVBoxLayout*& body)
{
    // The divider, the header and what the caller adds are children of box, so hiding box hides
    // them together. The caller gets the layout back through body and adds its own widgets there.
    auto* box = new QWidget(parent);
    body = SettingsRows::stack(14);
    box->setLayout(body);
    body->addWidget(SettingsRows::divider(box));
    body->addWidget(SettingsRows::sectionHeader(title, box));
    return box;
}

} // namespace

ExternalPage::ExternalPage(NotchSettings& settings, const SettingsSources& sources, QWidget* parent)
    : QWidget(parent), m_settings(settings), m_screens(sources.withDefaults().screens)
{
    auto* column = SettingsRows::pageColumn(this);
    column->addWidget(SettingsRows::caption(
        QStringLiteral("Show the teleprompter on an external display or a second screen."), this));
    m_mode = new SegmentedControl(
        {QStringLiteral("Off"), QStringLiteral("Teleprompter"), QStringLiteral("Mirror")}, this);
    m_mode->setAccessibleName(QStringLiteral("External display output"));
    column->addWidget(m_mode);
    m_modeCaption = SettingsRows::caption(QString(), this);
    column->addWidget(m_modeCaption);

    QVBoxLayout* body = nullptr;
    m_mirrorSection = dividedSection(QStringLiteral("Mirror Axis"), this, body);
    m_axis = new SegmentedControl(
        {QStringLiteral("Horizontal"), QStringLiteral("Vertical"), QStringLiteral("Both")}, m_mirrorSection);
    m_axis->setAccessibleName(QStringLiteral("Mirror axis"));
    body->addWidget(m_axis);
    m_axisCaption = SettingsRows::caption(QString(), m_mirrorSection);
    body->addWidget(m_axisCaption);
    column->addWidget(m_mirrorSection);

    m_targetSection = dividedSection(QStringLiteral("Target Display"), this, body);
    m_picker = new ScreenPicker(
        m_settings, NotchSettings::Key::externalScreenID,
        QStringLiteral("No external displays detected. Connect a display or extend the desktop."),
        m_targetSection);
    body->addWidget(m_picker);
    column->addWidget(m_targetSection);
    column->addStretch(1);

    // The segment index is cast straight to the enum, and sync casts back the same way, so the
    // labels must stay in the order of the enumerators' values. The same holds for the axis below.
    connect(m_mode, &SegmentedControl::activated, this,
            [this](int index) { m_settings.setExternalDisplayMode(ExternalDisplayMode(index)); });
    connect(m_axis, &SegmentedControl::activated, this,
            [this](int index) { m_settings.setMirrorAxis(MirrorAxis(index)); });
    connect(m_picker, &ScreenPicker::refreshRequested, this, &ExternalPage::refresh);
    connect(&m_settings, &NotchSettings::changed, this, [this](NotchSettings::Key key) {
        if (key == NotchSettings::Key::externalDisplayMode || key == NotchSettings::Key::mirrorAxis)
            sync();
    });
    sync();
}

void ExternalPage::refresh()
{
    const QList<ScreenInfo> screens = m_screens->screens();
    const std::optional<int> main = m_screens->mainScreenIndex();
    QList<ScreenInfo> kept;
    // With three screens and the main one at index 1, entries 0 and 2 are kept. If no main screen
    // is known, all are kept; the test of main must come first, as it guards the dereference.
    for (int i = 0; i < screens.size(); ++i) {
        if (!main || i != *main)
            kept.append(screens.at(i));
    }
    m_availableScreens = kept;
    m_picker->setScreens(m_availableScreens);
    // An ID of 0 stands for no choice. Another ID is kept even when its screen is not in the list,
    // so a display unplugged for a while remains the target.
    if (m_settings.externalScreenID() == 0 && !m_availableScreens.isEmpty())
        m_settings.setExternalScreenID(m_availableScreens.constFirst().id);
}

void ExternalPage::sync()
{
    const ExternalDisplayMode mode = m_settings.externalDisplayMode();
    m_mode->setCurrentIndex(int(mode));
    m_modeCaption->setText(modeCaptionText(mode));
    m_axis->setCurrentIndex(int(m_settings.mirrorAxis()));
    m_axisCaption->setText(axisCaptionText(m_settings.mirrorAxis()));
    // Mirror shows both sections, teleprompter only the target, off neither.
    m_mirrorSection->setVisible(mode == ExternalDisplayMode::mirror);
    m_targetSection->setVisible(mode != ExternalDisplayMode::off);
}
