/*
 * Shows the current frame of a texture looked up by id. Each frameAvailable signal schedules a
 * repaint, which fetches the frame and draws it into the fitted box, while resizing or showing the
 * view reports the box's size back to the texture. Without a texture or a frame, nothing is
 * painted.
 */
#include "toolkit/texture_view.h"

#include <tessa/engine/texture.h>

#include <QPainter>
#include <cmath>

namespace toolkit {

TextureView::TextureView(qint64 textureId, double aspectRatio, QWidget* parent)
    : QWidget(parent),
      _textureId(textureId),
      _aspectRatio(aspectRatio > 0 && std::isfinite(aspectRatio) ? aspectRatio : 1.0),
      _texture(tessa::TextureRegistry::instance().texture(textureId)) {
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    if (_texture) connect(_texture.get(), &tessa::Texture::frameAvailable, this, qOverload<>(&QWidget::update));
}

QRectF TextureView::box() const {
    const QSizeF area = size();
    if (area.isEmpty()) return {};
    QSizeF fitted(area.width(), area.width() / _aspectRatio);
    // Full width is tried first: at ratio 2, a 400 by 100 area gives 400 by 200, too tall, so the
    // box becomes 200 by 100 with 100 free on each side.
    if (fitted.height() > area.height()) fitted = QSizeF(area.height() * _aspectRatio, area.height());
    return QRectF(QPointF((area.width() - fitted.width()) / 2, (area.height() - fitted.height()) / 2), fitted);
}

void TextureView::reportDisplaySize() {
    // A hidden view reports nothing; showEvent makes up for it.
    if (!_texture || !isVisible()) return;
    const QSizeF box = this->box().size() * devicePixelRatioF();
    _texture->setDisplaySize(QSize(int(std::round(box.width())), int(std::round(box.height()))));
}

void TextureView::resizeEvent(QResizeEvent*) {
    reportDisplaySize();
}
void TextureView::showEvent(QShowEvent*) {
    reportDisplaySize();
}

void TextureView::paintEvent(QPaintEvent*) {
    if (!_texture) return;
    const QImage frame = _texture->currentFrame();
    if (frame.isNull()) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, frame.size() != box().size().toSize());
    painter.drawImage(box(), frame);
}

}  // namespace toolkit
