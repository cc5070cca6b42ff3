/*
 * Paints its full rectangle in the shared material tint, while mouse events go to the widgets
 * underneath it instead.
 */
#include "orvale/display/views/NotchBlurView.h"

#include "orvale/display/views/BackdropTint.h"

#include <QPainter>

NotchBlurView::NotchBlurView(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void NotchBlurView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), BackdropTint::materialTint());
}
