#pragma once

#include "orvale/core/SettingsOptions.h"
#include "orvale/settings/SelectionCard.h"

// A colour card: a circle of the preset's colour, checked while chosen, over its label.
class SwatchCard : public SelectionCard {
    Q_OBJECT
public:
    explicit SwatchCard(FontColorPreset preset, QWidget* parent = nullptr);

    FontColorPreset preset() const { return m_preset; }
    // Black on the white swatch, white on the others.
    static QColor checkColor(FontColorPreset preset);

protected:
    double contentHeight() const override;
    void paintContent(QPainter& painter, const QRectF& content) override;

private:
    FontColorPreset m_preset;
};
