/*
 * Morphs a shape between a circle of side 20 turned by 180° and an upright square of side 40. One
 * eased driver value sets side, corner radius and turn together: at 0.5 the side is 30, the radius
 * 7.5 and the turn 90°.
 */
#include "zel_loading/src/spinkit/square_circle.h"

#include <QPainter>
#include <numbers>

#include "toolkit/tween.h"

namespace app {

namespace {
// The drawing goes past the box: the turning rounded square reaches about 23 from the centre.
constexpr double kOverflow = 4.0;
}  // namespace

SpinKitSquareCircle::SpinKitSquareCircle(QColor color, double size, SpinKitDuration duration, QWidget* parent)
    : SpinKitWidget(color, size, duration, 1.0, parent, kOverflow), _controller(makeController(duration)) {
    // The shapes at 0 and 1 differ, so a plain restart from 0 would show as a jump.
    _controller->repeat(true);
}

void SpinKitSquareCircle::paintSpinner(QPainter& painter) {
    const double eased = toolkit::Curves::easeInOutCubic()->transform(_controller->value());
    const double animationCurve = 1.0 + (0.0 - 1.0) * eased;
    const double animationSize = 0.5 + (1.0 - 0.5) * eased;
    const double side = 40.0 * animationSize;
    const double radius = 0.5 * side * animationCurve;
    painter.translate(20.0, 20.0);
    spinkit::rotateRadians(painter, animationCurve * std::numbers::pi);
    painter.setBrush(color());
    painter.drawRoundedRect(QRectF(-side / 2.0, -side / 2.0, side, side), radius, radius);
}

}  // namespace app
