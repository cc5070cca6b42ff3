#pragma once

#include "orvale/display/views/WordFlowLayout.h"

#include <QFont>

// A FontMeasure for a real font: point size (the pixel size, since sizes in points are set as
// pixels), ascender, descender, leading and QFontMetricsF widths.
FontMeasure qtFontMeasure(const QFont& font);
// Family, weight, style and size of a font, as one string.
QString fontIdentity(const QFont& font);
