/*
 * Draws a full-size dot through a transform computed from two angles, both taken from the same
 * looping driver value.
 */
#include "zel_loading/src/spinkit/rotating_circle.h"

#include <QPainter>

#include "zel_loading/src/spinkit/plane_turn.h"

namespace app {

SpinKitRotatingCircle::SpinKitRotatingCircle(QColor color, double size, SpinKitDuration duration, QWidget* parent)
    : SpinKitWidget(color, size, duration, 1.0, parent), _controller(makeController(duration)) {
    _controller->repeat();
}

void SpinKitRotatingCircle::paintSpinner(QPainter& painter) {
    const double t = _controller->value();
    // Passing true multiplies into the current transform; replacing it would lose the scale and
    // centring set by the base class.
    painter.setTransform(spinkit::planeTurn(spinkit::planeTurnA1(t), spinkit::planeTurnA2(t), 20.0, 20.0), true);
    painter.translate(20.0, 20.0);
    spinkit::fillShape(painter, BoxShape::circle, 40.0, color());
}

}  // namespace app
