/*
 * Builds a column of cards, swatches, a segmented control and two sliders that edit the shared
 * settings store. Data runs in a loop: a click or drag calls a store setter, the store's changed
 * signal leads to sync(), and sync() repaints the widgets from the store. The click handlers
 * therefore never mark a card selected themselves. Cards are created in the order of allOptions,
 * and sync() relies on that order to match them with their values. The store is held by reference,
 * so it has to outlive the page.
 */
#include "orvale/settings/AppearancePage.h"

#include "orvale/core/PromptFont.h"
#include "orvale/settings/SampleCard.h"
#include "orvale/settings/SegmentedControl.h"
#include "orvale/settings/SettingsRows.h"
#include "orvale/settings/SettingsSources.h"
#include "orvale/settings/StepSlider.h"
#include "orvale/settings/SwatchCard.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <cmath>

namespace {

QHBoxLayout* cardRow()
{
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    return row;
}

template <typename T> QStringList labelsOf()
{
    QStringList labels;
    for (const auto& option : allOptions<T>())
        labels.append(QString::fromUtf8(option.label));
    return labels;
}

// Position of a value in allOptions, or -1 when it isn't listed. In sync() a -1 equals no card
// index, so every family card ends up unselected.
template <typename T> int indexOf(T value)
{
    const auto options = allOptions<T>();
    for (size_t i = 0; i < options.size(); ++i)
        if (options[i].value == value)
            return int(i);
    return -1;
}

} // namespace

AppearancePage::AppearancePage(NotchSettings& settings, const SettingsSources&, QWidget* parent)
    : QWidget(parent), m_settings(settings)
{
    QVBoxLayout* column = SettingsRows::pageColumn(this);

    column->addWidget(SettingsRows::sectionHeader(tr("Font"), this));
    QHBoxLayout* families = cardRow();
    for (const auto& option : allOptions<FontFamilyPreset>()) {
        auto* card =
            new SampleCard(QString::fromUtf8(option.label), PromptFont::font(option.value, 16), this);
        // The handler runs long after the loop has ended, so it captures this copy of the value
        // rather than the loop's reference.
        const FontFamilyPreset value = option.value;
        connect(card, &QAbstractButton::clicked, this,
                [this, value] { m_settings.setFontFamilyPreset(value); });
        families->addWidget(card, 1);
        m_familyCards.append(card);
    }
    column->addLayout(families);

    column->addWidget(SettingsRows::sectionHeader(tr("Size"), this));
    QHBoxLayout* sizes = cardRow();
    for (const auto& option : allOptions<FontSizePreset>()) {
        // The sample uses the family stored at construction; sync() replaces the font whenever it
        // runs, so a later family change reaches these cards too.
        auto* card = new SampleCard(QString::fromUtf8(option.label),
                                    sizeSample(settings.fontFamilyPreset(), option.value), this);
        const FontSizePreset value = option.value;
        connect(card, &QAbstractButton::clicked, this,
                [this, value] { m_settings.setFontSizePreset(value); });
        sizes->addWidget(card, 1);
        m_sizeCards.append(card);
    }
    column->addLayout(sizes);
    column->addWidget(SettingsRows::divider(this));

    // One builder serves both colour rows: the list reference says where the cards are kept, and
    // the member pointer says which store setter a click calls. The click handler copies the
    // setter and the value, because this lambda and its parameters are gone once the constructor
    // returns.
    const auto swatchRow = [this, column](const QString& title, QList<SwatchCard*>& cards,
                                          void (NotchSettings::*setter)(FontColorPreset)) {
        column->addWidget(SettingsRows::sectionHeader(title, this));
        QHBoxLayout* row = cardRow();
        for (const auto& option : allOptions<FontColorPreset>()) {
            auto* card = new SwatchCard(option.value, this);
            const FontColorPreset value = option.value;
            connect(card, &QAbstractButton::clicked, this,
                    [this, setter, value] { (m_settings.*setter)(value); });
            row->addWidget(card, 1);
            cards.append(card);
        }
        column->addLayout(row);
    };
    swatchRow(tr("Highlight Color"), m_highlightSwatches, &NotchSettings::setFontColorPreset);
    swatchRow(tr("Cue Color"), m_cueSwatches, &NotchSettings::setCueColorPreset);

    column->addWidget(SettingsRows::sectionHeader(tr("Cue Brightness"), this));
    m_cueBrightness = new SegmentedControl(labelsOf<CueBrightness>(), this);
    m_cueBrightness->setAccessibleName(tr("Cue Brightness"));
    // The labels came from allOptions in the same order, so the activated segment's index picks
    // the matching value directly. The handler does no range check and depends on the index being
    // that of an existing segment.
    connect(m_cueBrightness, &SegmentedControl::activated, this, [this](int index) {
        m_settings.setCueBrightness(allOptions<CueBrightness>()[size_t(index)].value);
    });
    column->addWidget(m_cueBrightness);
    column->addWidget(SettingsRows::divider(this));

    column->addWidget(SettingsRows::sectionHeader(tr("Dimensions"), this));
    auto* dimensions = SettingsRows::stack(10);
    // These calls fill m_width, m_height and their text labels through reference parameters, so
    // they must come before the connections below and before sync(), which use those pointers.
    dimensions->addWidget(dimensionSlider(tr("Width"), 310, 500, m_width, m_widthText));
    dimensions->addWidget(dimensionSlider(tr("Height"), 100, 400, m_height, m_heightText));
    column->addLayout(dimensions);
    connect(m_width, &StepSlider::valueMoved, this,
            [this](double value) { m_settings.setNotchWidth(value); });
    connect(m_height, &StepSlider::valueMoved, this,
            [this](double value) { m_settings.setTextAreaHeight(value); });

    // Only the keys this page displays cause a repaint. A newly added setting needs its case here
    // as well as a line in sync(), or its widget would keep showing the old value after a change
    // made elsewhere.
    connect(&m_settings, &NotchSettings::changed, this, [this](NotchSettings::Key key) {
        switch (key) {
        case NotchSettings::Key::fontFamilyPreset:
        case NotchSettings::Key::fontSizePreset:
        case NotchSettings::Key::fontColorPreset:
        case NotchSettings::Key::cueColorPreset:
        case NotchSettings::Key::cueBrightness:
        case NotchSettings::Key::notchWidth:
        case NotchSettings::Key::textAreaHeight:
            sync();
            break;
        default:
            break;
        }
    });
    // Shows the stored values for the first time. It has to stay last, since sync() dereferences
    // widgets created throughout the constructor.
    sync();
}

// Returns the whole block for the layout and hands the slider and its value label back through the
// last two parameters. The label starts empty and gets its text from sync().
QWidget* AppearancePage::dimensionSlider(const QString& label, double minimum, double maximum,
                                         StepSlider*& slider, QLabel*& valueText)
{
    auto* block = new QWidget(this);
    auto* stack = SettingsRows::stack(4);
    block->setLayout(stack);
    QLabel* name = SettingsRows::label(label, 12, QFont::Normal, SettingsRows::Tone::secondary, block);
    valueText = SettingsRows::label(QString(), 11, QFont::Normal, SettingsRows::Tone::tertiary, block, true);
    stack->addWidget(SettingsRows::labelledRow(name, valueText, block));
    slider = new StepSlider(minimum, maximum, {.numerator = 10, .denominator = 1}, block);
    slider->setAccessibleName(label);
    stack->addWidget(slider);
    return block;
}

// Truncating first matters because formatting with zero decimals rounds: 340.7 gives "340px" here,
// where formatting alone would give "341px".
QString AppearancePage::dimensionText(double value)
{
    // Never through an integer type: a huge stored value would not fit.
    return QString::number(std::trunc(value), 'f', 0) + QStringLiteral("px");
}

QFont AppearancePage::sizeSample(FontFamilyPreset family, FontSizePreset size)
{
    return PromptFont::font(family, pointSize(size) * 0.7);
}

void AppearancePage::refresh()
{
    sync();
}

void AppearancePage::sync()
{
    // The const reference keeps this method to reading the store; calling a setter here could emit
    // changed and lead straight back into sync().
    const NotchSettings& s = m_settings;
    for (int i = 0; i < m_familyCards.size(); ++i)
        m_familyCards[i]->setSelected(i == indexOf(s.fontFamilyPreset()));
    for (int i = 0; i < m_sizeCards.size(); ++i) {
        // Card i was made from option i, so the option list supplies the size that the card itself
        // isn't asked for.
        const FontSizePreset size = allOptions<FontSizePreset>()[size_t(i)].value;
        m_sizeCards[i]->setSelected(size == s.fontSizePreset());
        m_sizeCards[i]->setSampleFont(sizeSample(s.fontFamilyPreset(), size));
    }
    for (SwatchCard* card : m_highlightSwatches)
        card->setSelected(card->preset() == s.fontColorPreset());
    for (SwatchCard* card : m_cueSwatches)
        card->setSelected(card->preset() == s.cueColorPreset());
    m_cueBrightness->setCurrentIndex(indexOf(s.cueBrightness()));
    // valueMoved is wired to the store's setters, so showing a value has to avoid that route or it
    // would be written back as if the user had dragged.
    m_width->setValueQuietly(s.notchWidth());
    m_height->setValueQuietly(s.textAreaHeight());
    // The text comes from the store, not the slider, so a stored width of 600 reads "600px"
    // although the slider's range ends at 500.
    m_widthText->setText(dimensionText(s.notchWidth()));
    m_heightText->setText(dimensionText(s.textAreaHeight()));
}
