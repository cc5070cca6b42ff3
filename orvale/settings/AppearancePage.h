#pragma once

#include "orvale/core/NotchSettings.h"

#include <QList>
#include <QWidget>

class QLabel;
class SampleCard;
class SegmentedControl;
class StepSlider;
class SwatchCard;
struct SettingsSources;

// How the prompter text looks and how large the overlay is: font family and size cards, the
// highlight and cue colour swatches, the cue brightness and the two dimensions.
class AppearancePage : public QWidget {
    Q_OBJECT
public:
    AppearancePage(NotchSettings& settings, const SettingsSources& sources, QWidget* parent = nullptr);

    // Shows the store's values again; writes nothing.
    void refresh();

    const QList<SampleCard*>& familyCards() const { return m_familyCards; }
    const QList<SampleCard*>& sizeCards() const { return m_sizeCards; }
    const QList<SwatchCard*>& highlightSwatches() const { return m_highlightSwatches; }
    const QList<SwatchCard*>& cueSwatches() const { return m_cueSwatches; }
    SegmentedControl* cueBrightnessControl() const { return m_cueBrightness; }
    StepSlider* widthSlider() const { return m_width; }
    StepSlider* heightSlider() const { return m_height; }
    QLabel* widthText() const { return m_widthText; }
    QLabel* heightText() const { return m_heightText; }

    // "340px": the value with its fraction dropped.
    static QString dimensionText(double value);
    // The "Ag" of a size card: the chosen family at 0.7 of the preset's size.
    static QFont sizeSample(FontFamilyPreset family, FontSizePreset size);

private:
    QWidget* dimensionSlider(const QString& label, double minimum, double maximum, StepSlider*& slider,
                             QLabel*& valueText);
    void sync();

    NotchSettings& m_settings;
    QList<SampleCard*> m_familyCards;
    QList<SampleCard*> m_sizeCards;
    QList<SwatchCard*> m_highlightSwatches;
    QList<SwatchCard*> m_cueSwatches;
    SegmentedControl* m_cueBrightness = nullptr;
    StepSlider* m_width = nullptr;
    StepSlider* m_height = nullptr;
    QLabel* m_widthText = nullptr;
    QLabel* m_heightText = nullptr;
};
