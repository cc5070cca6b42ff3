#pragma once

#include "orvale/settings/SelectionCard.h"

#include <QFont>

// A font or size card: the sample "Ag" in a font over the option's label.
class SampleCard : public SelectionCard {
    Q_OBJECT
public:
    SampleCard(const QString& label, const QFont& sampleFont, QWidget* parent = nullptr);

    void setSampleFont(const QFont& font);
    QFont sampleFont() const { return m_sampleFont; }

protected:
    double contentHeight() const override;
    void paintContent(QPainter& painter, const QRectF& content) override;

private:
    QFont m_sampleFont;
};
