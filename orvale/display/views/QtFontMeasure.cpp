#include "orvale/display/views/QtFontMeasure.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QScreen>

#include <memory>

QString fontIdentity(const QFont& font)
{
    return font.key();
}

FontMeasure qtFontMeasure(const QFont& font)
{
    const auto metrics = std::make_shared<QFontMetricsF>(font);
    FontMeasure measure;
    // Sizes in points are set as pixels, so the pixel size is the point size of the rules;
    // fractional sizes are stored as points at the screen's resolution.
    if (font.pixelSize() > 0) {
        measure.pointSize = font.pixelSize();
    } else {
        double dpi = 96.0;
        if (const QScreen* screen = QGuiApplication::primaryScreen())
            dpi = screen->logicalDotsPerInchY();
        measure.pointSize = font.pointSizeF() * dpi / 72.0;
    }
    measure.ascender = metrics->ascent();
    measure.descender = -metrics->descent();
    measure.leading = metrics->leading();
    measure.identity = fontIdentity(font);
    measure.width = [metrics](const QString& text) { return metrics->horizontalAdvance(text); };
    QFont italic = font;
    italic.setItalic(true);
    const auto italicMetrics = std::make_shared<QFontMetricsF>(italic);
    measure.italicWidth = [italicMetrics](const QString& text) {
        return italicMetrics->horizontalAdvance(text);
    };
    return measure;
}
