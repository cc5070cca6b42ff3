#pragma once

#include <QColor>
#include <QFont>
#include <QString>

class QFrame;
class QLabel;
class QLayout;
class QVBoxLayout;
class QWidget;

// The page style that every settings page shares.
namespace SettingsRows {

// Emphasis of a label's text, taken from the palette's window text.
enum class Tone { primary, secondary, tertiary };

// The page column: rows stacked at the leading edge, 14 apart, 16 of padding on every side.
QVBoxLayout* pageColumn(QWidget* page);
// A stack of rows at the leading edge, `spacing` apart, without padding.
QVBoxLayout* stack(int spacing);
// A row title: 13 points, medium, primary.
QLabel* sectionHeader(const QString& text, QWidget* parent = nullptr);
// Explanatory text: 11 points, regular, secondary; wraps.
QLabel* caption(const QString& text, QWidget* parent = nullptr);
// A label in the system font (or its monospaced design) at a size, weight and tone.
QLabel* label(const QString& text, double size, QFont::Weight weight, Tone tone, QWidget* parent = nullptr,
              bool monospaced = false);
// A thin horizontal line across the column.
QFrame* divider(QWidget* parent = nullptr);
// A row with `leading` at the leading edge and `trailing` at the trailing edge.
QWidget* labelledRow(QWidget* leading, QWidget* trailing, QWidget* parent = nullptr);
// The orange notice: a warning symbol and the message on an orange tint.
QWidget* notice(const QString& message, QWidget* parent = nullptr);

QColor toneColor(Tone tone);
void setTone(QWidget* widget, Tone tone);

} // namespace SettingsRows
