/*
 * Gives the spinners a common frame: it holds their drivers, stops them while the widget is hidden
 * and prepares the painter before handing over to paintSpinner. A subclass makes its drivers in
 * its constructor; each tick then requests a repaint, and paintEvent maps the 40-unit drawing
 * space onto the real box. The free functions at the end are drawing helpers for the subclasses.
 */
#include "zel_loading/src/spinkit/spinkit_widget.h"

#include <QPainter>
#include <QtMath>

namespace app {

SpinKitWidget::SpinKitWidget(QColor color, double size, SpinKitDuration duration, double widthFactor, QWidget* parent,
                             double overflow)
    : QWidget(parent), _color(color), _size(size), _duration(duration), _widthFactor(widthFactor), _overflow(overflow) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize SpinKitWidget::sizeHint() const {
    // Rounding up keeps the edge from being cut: size 50 with 5 units of overflow needs 50 + 2 ×
    // 6.25 = 62.5, so 63.
    const double margin = 2.0 * overflow();
    return QSize(qCeil(_size * _widthFactor + margin), qCeil(_size + margin));
}

toolkit::AnimationController* SpinKitWidget::makeController(SpinKitDuration duration) {
    auto* controller = new toolkit::AnimationController(duration, this);
    // A driver made in a constructor starts with its ticker off, since the widget is not visible
    // yet; showEvent turns it on.
    controller->setTickerEnabled(isVisible());
    controller->addListener([this] { update(); });
    _controllers.push_back(controller);
    return controller;
}

void SpinKitWidget::showEvent(QShowEvent*) {
    setTicking(true);
}
void SpinKitWidget::hideEvent(QHideEvent*) {
    setTicking(false);
}

void SpinKitWidget::setTicking(bool ticking) {
    for (auto* controller : _controllers) controller->setTickerEnabled(ticking);
}

void SpinKitWidget::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const double scale = _size / kUnit;
    // This comes before the scaling because the widget's width and _size are not in the 40 units.
    painter.translate((width() - _size * _widthFactor) / 2.0, (height() - _size) / 2.0);
    painter.scale(scale, scale);
    paintSpinner(painter);
}

namespace spinkit {

void rotateRadians(QPainter& painter, double angle) {
    painter.rotate(qRadiansToDegrees(angle));
}

void placeInQuadrant(QPainter& painter, double angle) {
    painter.translate(20.0, 20.0);
    rotateRadians(painter, angle);
    painter.translate(10.0, 10.0);
}

// The colour's own alpha is multiplied, not replaced: half opacity on an alpha of 0.5 gives 0.25.
QColor withOpacity(QColor color, double opacity) {
    color.setAlphaF(float(std::clamp(color.alphaF() * opacity, 0.0, 1.0)));
    return color;
}

void fillShape(QPainter& painter, BoxShape shape, double side, const QColor& color) {
    if (side <= 0.0 || color.alpha() == 0) return;
    const QRectF box(-side / 2.0, -side / 2.0, side, side);
    if (shape == BoxShape::circle) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        painter.drawEllipse(box);
    } else {
        painter.fillRect(box, color);
    }
}

}  // namespace spinkit

}  // namespace app
