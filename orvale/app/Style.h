#pragma once

#include <QColor>
#include <QFont>
#include <QSize>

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

// Room left on a screen's available area for a window's frame (its title bar above all).
constexpr int frameAllowance = 40;
// A window's wished size, made small enough that it and its frame fit the available area.
QSize fittedSize(QSize wanted, QSize available);
// The same on the screen the widget is on (the primary screen before it is shown).
QSize fittedSize(QSize wanted, const QWidget* widget);

} // namespace Style
