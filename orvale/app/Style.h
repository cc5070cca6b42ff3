#pragma once

#include <QColor>
#include <QFont>

class QPalette;
class QWidget;

// Fonts and colours of the window's views. Sizes given in points are set as pixels.
namespace Style {

QFont font(double size, QFont::Weight weight = QFont::Normal);
QFont monoFont(double size, QFont::Weight weight = QFont::Normal);

// The label styles of decreasing emphasis, taken from the palette's window text.
QColor primary(const QPalette& palette);
QColor secondary(const QPalette& palette);
QColor tertiary(const QPalette& palette);
// The window text colour at an opacity.
QColor primaryAt(const QPalette& palette, double opacity);

QColor systemOrange();
QColor systemRed();

} // namespace Style
