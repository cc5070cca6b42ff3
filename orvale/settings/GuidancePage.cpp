/*
 * Shows the listening mode with the language, microphone and speed controls that mode uses, and
 * stores the user's choices in NotchSettings. A choice goes to the settings first; their changed
 * signal then runs sync, which sets the controls, caption and sections from the stored values, so
 * changes made elsewhere show up the same way. The two combo boxes are filled by rebuildLanguages
 * and rebuildMicrophones, and sync must follow either one, since it finds the chosen entries by
 * searching the lists.
 */
#include "orvale/settings/GuidancePage.h"

#include "orvale/settings/SegmentedControl.h"
#include "orvale/settings/SettingsRows.h"
#include "orvale/settings/StepSlider.h"

#include <QComboBox>
#include <QLabel>
#include <QLocale>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Identifiers compare equal whichever separator they use ("en_US", "en-US").
QString normalised(const QString& identifier)
{
    return QString(identifier).replace(u'_', u'-').toLower();
}

QWidget* stackedSection(QWidget* parent)
{
    auto* widget = new QWidget(parent);
    widget->setLayout(SettingsRows::stack(6));
    return widget;
}

} // namespace

GuidancePage::GuidancePage(NotchSettings& settings, const SettingsSources& sources, QWidget* parent)
    : QWidget(parent), m_settings(settings), m_sources(sources.withDefaults())
{
    QVBoxLayout* column = SettingsRows::pageColumn(this);
    QStringList labels;
    for (const auto& option : allOptions<ListeningMode>())
        labels.append(QString::fromUtf8(option.label));
    m_mode = new SegmentedControl(labels, this);
    m_mode->setAccessibleName(tr("Listening Mode"));
    // The labels were built by walking the same allOptions list, so the segment index picks the
    // matching value without relying on the enum's numbers.
    connect(m_mode, &SegmentedControl::activated, this, [this](int index) {
        m_settings.setListeningMode(allOptions<ListeningMode>()[size_t(index)].value);
    });
    column->addWidget(m_mode);
    m_caption = SettingsRows::caption(QString(), this);
    column->addWidget(m_caption);

    // Dividers are appended in the order of the calls: language 0, microphone 1, speed 2. sync
    // uses these indexes, so a section added or moved here needs the same change there.
    const auto addSection = [this, column](QWidget* block) {
        QWidget* line = SettingsRows::divider(this);
        m_dividers.append(line);
        column->addWidget(line);
        column->addWidget(block);
    };

    m_languageSection = stackedSection(this);
    m_languageSection->layout()->addWidget(
        SettingsRows::sectionHeader(tr("Speech Language"), m_languageSection));
    m_language = new QComboBox(m_languageSection);
    m_language->setAccessibleName(tr("Speech Language"));
    m_languageSection->layout()->addWidget(m_language);
    // activated comes only from the user's choice, not from setCurrentIndex, so sync can select an
    // entry without writing the setting back.
    connect(m_language, &QComboBox::activated, this,
            [this](int index) { m_settings.setSpeechLocale(m_language->itemData(index).toString()); });
    addSection(m_languageSection);

    m_micSection = stackedSection(this);
    m_micSection->layout()->addWidget(SettingsRows::sectionHeader(tr("Microphone"), m_micSection));
    m_mic = new QComboBox(m_micSection);
    m_mic->setAccessibleName(tr("Microphone"));
    m_micSection->layout()->addWidget(m_mic);
    // The uid is read from the entry at the moment of the choice, not from a list index.
    connect(m_mic, &QComboBox::activated, this,
            [this](int index) { m_settings.setSelectedMicUID(m_mic->itemData(index).toString()); });
    addSection(m_micSection);

    m_speedSection = stackedSection(this);
    m_speedText = SettingsRows::label(QString(), 12, QFont::Normal, SettingsRows::Tone::secondary,
                                      m_speedSection, true);
    m_speedSection->layout()->addWidget(SettingsRows::labelledRow(
        SettingsRows::sectionHeader(tr("Scroll Speed"), m_speedSection), m_speedText, m_speedSection));
    m_speed = new StepSlider(0.5, 8.0, {.numerator = 1, .denominator = 2}, m_speedSection);
    m_speed->setAccessibleName(tr("Scroll Speed"));
    connect(m_speed, &StepSlider::valueMoved, this,
            [this](double value) { m_settings.setScrollSpeed(value); });
    m_speedSection->layout()->addWidget(m_speed);
    m_speedSection->layout()->addWidget(SettingsRows::labelledRow(
        SettingsRows::label(tr("Slower"), 10, QFont::Normal, SettingsRows::Tone::tertiary, m_speedSection),
        SettingsRows::label(tr("Faster"), 10, QFont::Normal, SettingsRows::Tone::tertiary, m_speedSection),
        m_speedSection));
    addSection(m_speedSection);
    column->addStretch(1);

    connect(&m_settings, &NotchSettings::changed, this, [this](NotchSettings::Key key) {
        switch (key) {
        case NotchSettings::Key::listeningMode:
        case NotchSettings::Key::speechLocale:
        case NotchSettings::Key::selectedMicUID:
        case NotchSettings::Key::scrollSpeed:
            sync();
            break;
        default:
            break;
        }
    });
    // The microphone list gets just the default entry at this point, as m_availableMics is filled
    // by refreshMicrophones. A stored device uid therefore shows as unchosen until then.
    rebuildLanguages();
    rebuildMicrophones();
    sync();
}

QString GuidancePage::speedText(double wordsPerSecond)
{
    // Formats with a decimal point whatever the system locale, to one digit: 0.5 becomes "0.5
    // words/s".
    return QString::asprintf("%.1f words/s", wordsPerSecond);
}

QString GuidancePage::modeCaption(ListeningMode mode)
{
    switch (mode) {
    case ListeningMode::wordTracking:
        return tr("Tracks each word you say and highlights it in real time.");
    case ListeningMode::classic:
        return tr("Auto-scrolls at a constant speed. No microphone needed.");
    case ListeningMode::silencePaused:
        return tr("Scrolls while you speak, pauses when you're silent.");
    }
    return {};
}

QStringList GuidancePage::sortedLocales(QStringList locales)
{
    // Case matters and no language rules apply, so capitals sort before small letters and "en-US"
    // before "en_GB", as the hyphen's code is lower than the underscore's.
    std::sort(locales.begin(), locales.end(), [](const QString& a, const QString& b) {
        return QStringView(a).compare(b, Qt::CaseSensitive) < 0;
    });
    return locales;
}

QString GuidancePage::localeName(const QString& identifier)
{
    const QLocale locale(identifier);
    // QLocale falls back to the C locale for a name it can't parse; the raw identifier then serves
    // as the label.
    if (locale.language() == QLocale::C)
        return identifier;
    const QString language = QLocale::languageToString(locale.language());
    // QLocale fills in a likely territory when the name has none, so the territory is shown only
    // if the identifier has a second part: "fr" gives "French", "fr-CA" gives "French (Canada)".
    if (!QString(identifier).replace(u'-', u'_').contains(u'_'))
        return language;
    return QStringLiteral("%1 (%2)").arg(language, QLocale::territoryToString(locale.territory()));
}

void GuidancePage::refreshMicrophones()
{
    m_availableMics = m_sources.microphones();
    rebuildMicrophones();
    sync();
}

void GuidancePage::rebuildLanguages()
{
    m_language->clear();
    for (const QString& identifier : sortedLocales(m_sources.speechLocales()))
        m_language->addItem(localeName(identifier), identifier);
}

void GuidancePage::rebuildMicrophones()
{
    m_mic->clear();
    m_mic->addItem(tr("System Default"), QString());
    for (const AudioInputDevice& device : m_availableMics)
        m_mic->addItem(device.name, device.uid);
}

void GuidancePage::sync()
{
    const ListeningMode mode = m_settings.listeningMode();
    const auto options = allOptions<ListeningMode>();
    for (size_t i = 0; i < options.size(); ++i)
        if (options[i].value == mode)
            m_mode->setCurrentIndex(int(i));
    m_caption->setText(modeCaption(mode));
    // Word tracking shows language and microphone, classic only the speed, silence-paused the
    // microphone and the speed. Each divider follows its section, so no line is left over a hidden
    // one.
    const bool language = mode == ListeningMode::wordTracking;
    const bool mic = mode != ListeningMode::classic;
    const bool speed = mode != ListeningMode::wordTracking;
    m_languageSection->setVisible(language);
    m_dividers[0]->setVisible(language);
    m_micSection->setVisible(mic);
    m_dividers[1]->setVisible(mic);
    m_speedSection->setVisible(speed);
    m_dividers[2]->setVisible(speed);

    // An entry that matches nothing stays unchosen; the stored value is left alone.
    int languageIndex = -1;
    // A stored "en_US" finds an entry "en-US", as both normalise to "en-us". The loop runs to the
    // end, so of two equal entries the later one is chosen.
    for (int i = 0; i < m_language->count(); ++i)
        if (normalised(m_language->itemData(i).toString()) == normalised(m_settings.speechLocale()))
            languageIndex = i;
    m_language->setCurrentIndex(languageIndex);
    // findData returns -1 for a device that is no longer listed, which leaves the box without a
    // choice and the stored uid unchanged.
    m_mic->setCurrentIndex(m_mic->findData(m_settings.selectedMicUID()));

    m_speed->setValueQuietly(m_settings.scrollSpeed());
    m_speedText->setText(speedText(m_settings.scrollSpeed()));
}
