/*
 * Scales a child about its box's centre: a box from 0 to 40 at 0.4 is drawn from 12 to 28.
 */
#include "zel_loading/src/spinkit/scale_y_widget.h"

#include <QPainter>

namespace app {

void ScaleYWidget::paint(QPainter& painter, const QRectF& box) const {
    painter.save();
    painter.translate(box.center());
    painter.scale(1.0, scaleY());
    painter.translate(-box.center());
    _child(painter, box);
    painter.restore();
}

}  // namespace app
