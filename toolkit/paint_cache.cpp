/*
 * Redraws a widget's picture into a transparent pixmap only when it is stale, then copies it to
 * the widget.
 */
#include "toolkit/paint_cache.h"

#include <QPainter>

namespace toolkit {

void PaintCache::paint(QWidget* widget, const std::function<void(QPainter&)>& draw) {
    const qreal dpr = widget->devicePixelRatioF();
    // A 100 x 40 widget at ratio 1.5 needs 150 x 60 pixels.
    const QSize pixels = (QSizeF(widget->size()) * dpr).toSize();
    if (!_valid || _picture.size() != pixels || _picture.devicePixelRatio() != dpr) {
        ++_renderCount;
        _picture = QPixmap(pixels);
        _picture.setDevicePixelRatio(dpr);
        _picture.fill(Qt::transparent);
        QPainter painter(&_picture);
        draw(painter);
        _valid = true;
    }
    QPainter painter(widget);
    painter.drawPixmap(0, 0, _picture);
}

}  // namespace toolkit
