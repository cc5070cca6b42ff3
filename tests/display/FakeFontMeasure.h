#pragma once

#include "orvale/core/TextRules.h"
#include "orvale/display/views/WordFlowLayout.h"

// A font in which every character is `advance` wide: 20 points, ascender 16, descender −4.
inline FontMeasure fakeFont(double advance = 10.0, double pointSize = 20.0, const QString& identity = "fake")
{
    FontMeasure font;
    font.pointSize = pointSize;
    font.ascender = 16;
    font.descender = -4;
    font.leading = 0;
    font.identity = identity;
    font.width = [advance](const QString& text) { return advance * double(graphemeCount(text)); };
    return font;
}
