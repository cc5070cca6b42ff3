/*
 * Paints one vertical gradient of the window colour whose alpha drops to 0 between the two edge
 * bands; at height 600 the top band takes 18 pixels, the bottom one 42.
 */
#include "orvale/window/EditorFade.h"

#include <QLinearGradient>
#include <QPainter>

EditorFade::EditorFade(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void EditorFade::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QColor opaque = palette().color(QPalette::Window);
    QColor clear = opaque;
    clear.setAlpha(0);
    QLinearGradient gradient(0, 0, 0, height());
    gradient.setColorAt(0.0, opaque);
    gradient.setColorAt(topFade, clear);
    gradient.setColorAt(1.0 - bottomFade, clear);
    gradient.setColorAt(1.0, opaque);
    painter.fillRect(rect(), gradient);
}
