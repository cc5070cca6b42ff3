#pragma once

#include <QColor>
#include <QPixmap>
#include <QRectF>
#include <QString>

class QPainter;

// The symbol images of the interface, named by their catalogue names ("mic.fill",
// "doc.text"). Drawn as vectors so they stay sharp at every scale and need no icon theme.
namespace SymbolIcon {

bool exists(const QString& name);
// Draws the symbol fitted into a square centred in `box`.
void paint(QPainter& painter, const QString& name, const QRectF& box, const QColor& color);
// The symbol as a pixmap of `size` device-independent pixels at a device pixel ratio.
QPixmap pixmap(const QString& name, double size, const QColor& color, double devicePixelRatio);

} // namespace SymbolIcon
