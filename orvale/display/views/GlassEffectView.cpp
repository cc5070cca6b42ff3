/*
 * Fills the whole widget with the shared material tint and lets mouse events pass to whatever lies
 * beneath it.
 */
#include "orvale/display/views/GlassEffectView.h"

#include "orvale/display/views/BackdropTint.h"

#include <QPainter>

GlassEffectView::GlassEffectView(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void GlassEffectView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), BackdropTint::materialTint());
}
