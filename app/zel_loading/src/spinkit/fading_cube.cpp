#include "zel_loading/src/spinkit/fading_cube.h"

#include <QPaintDevice>
#include <QPainter>

#include "zel_loading/src/spinkit/tweens/delay_tween.h"

namespace app {

namespace {
// The drawing goes past the box: the turned squares reach 1.1 × 20√2 ≈ 31.1 from the centre.
constexpr double kOverflow = 12.0;

// Square `i` of the diamond, drawn fully opaque with the painter as it stands.
void paintSquare(QPainter& painter, int i, const QColor& color) {
    // The whole group turned by −45 degrees about the centre.
    painter.translate(20.0, 20.0);
    spinkit::rotateRadians(painter, -0.7853985);
    painter.translate(-20.0, -20.0);
    // Each square scaled by 1.1 about the spinner's centre.
    painter.translate(20.0, 20.0);
    painter.scale(1.1, 1.1);
    painter.translate(-20.0, -20.0);
    spinkit::placeInQuadrant(painter, spinkit::radians(90.0 * i));
    spinkit::fillShape(painter, BoxShape::rectangle, 20.0, color);
}
}  // namespace

SpinKitFadingCube::SpinKitFadingCube(QColor color, double size, SpinKitDuration duration, QWidget* parent)
    : SpinKitWidget(color, size, duration, 1.0, parent, kOverflow), _controller(makeController(duration)) {
    _controller->repeat();
}

void SpinKitFadingCube::paintSpinner(QPainter& painter) {
    const auto opacityOf = [this](int i) { return DelayTween(0.0, 1.0, 0.3 * i).evaluate(*_controller); };
    // The squares never move, only fade: each is drawn once into a layer of the widget's size
    // in device pixels, then laid on with its opacity, which costs a fraction of filling a
    // turned square. A painter that does more than scale the widget draws them directly.
    const QTransform spinnerToWidget = painter.worldTransform();
    const QTransform widgetToDevice = spinnerToWidget.inverted() * painter.deviceTransform();
    const qreal pixelRatio = widgetToDevice.m11();
    if (widgetToDevice.type() > QTransform::TxScale || widgetToDevice.m22() != pixelRatio || pixelRatio <= 0.0) {
        for (int i = 0; i < 4; ++i) {
            painter.save();
            paintSquare(painter, i, spinkit::withOpacity(color(), opacityOf(i)));
            painter.restore();
        }
        return;
    }
    const QSize layerSize = (QSizeF(size()) * pixelRatio).toSize();
    if (_layers[0].size() != layerSize || _layerTransform != spinnerToWidget || _layerPixelRatio != pixelRatio ||
        _layerColor != color()) {
        for (int i = 0; i < 4; ++i) {
            QImage layer(layerSize, QImage::Format_ARGB32_Premultiplied);
            layer.setDevicePixelRatio(pixelRatio);
            layer.fill(Qt::transparent);
            QPainter layerPainter(&layer);
            layerPainter.setRenderHint(QPainter::Antialiasing);
            layerPainter.setPen(Qt::NoPen);
            layerPainter.setWorldTransform(spinnerToWidget);
            paintSquare(layerPainter, i, color());
            _layers[i] = std::move(layer);
        }
        _layerTransform = spinnerToWidget;
        _layerPixelRatio = pixelRatio;
        _layerColor = color();
    }
    painter.save();
    painter.setWorldTransform(QTransform());
    for (int i = 0; i < 4; ++i) {
        const double opacity = opacityOf(i);
        // As a fill with the faded colour: nothing at all when that colour is transparent.
        if (spinkit::withOpacity(color(), opacity).alpha() == 0) continue;
        painter.setOpacity(opacity);
        painter.drawImage(QPointF(0.0, 0.0), _layers[i]);
    }
    painter.restore();
}

}  // namespace app
