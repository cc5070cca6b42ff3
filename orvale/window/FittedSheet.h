#pragma once

#include <QSize>

class QScrollArea;
class QWidget;

namespace FittedSheet {

// Shows `content` at its own size `wanted` inside `sheet` and makes the sheet that size, but no
// larger than what fits on the screen's available area; the part that does not fit then
// scrolls instead of being squeezed. Returns the scroll area that holds the content.
QScrollArea* install(QWidget& sheet, QWidget* content, QSize wanted);

} // namespace FittedSheet
