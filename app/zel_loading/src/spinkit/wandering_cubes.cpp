#include "zel_loading/src/spinkit/wandering_cubes.h"

#include <QPainter>

#include "toolkit/tween.h"

namespace app {

namespace {
// The drawing goes past the box: a turning cube in a corner reaches 5√2 − 5 ≈ 2.1 past it.
constexpr double kOverflow = 3.0;
}  // namespace

namespace {
constexpr double kCubeSide = 10.0;

toolkit::CurvePtr quarter(int q) {
    return std::make_shared<toolkit::Interval>(0.25 * (q - 1), 0.25 * q, toolkit::Curves::easeInOut());
}

double over(double begin, double end, int q, double t) {
    return toolkit::curvedTween(begin, end, quarter(q)).transform(t);
}

// Paints one cube: moved from its corner, scaled about its top-left corner, turned about its centre.
void paintCube(QPainter& painter, QPointF corner, const detail::WanderingCubesPose& pose, QPointF move, BoxShape shape,
               const QColor& color) {
    painter.save();
    painter.translate(corner + move);
    painter.scale(pose.scale, pose.scale);
    painter.translate(kCubeSide / 2.0, kCubeSide / 2.0);
    spinkit::rotateRadians(painter, spinkit::radians(pose.rotate));
    spinkit::fillShape(painter, shape, kCubeSide, color);
    painter.restore();
}
}  // namespace

namespace detail {
WanderingCubesPose wanderingCubesPose(double t, double travel) {
    const double t1 = over(0.0, travel, 1, t), t2 = over(0.0, travel, 2, t);
    const double t3 = over(0.0, -travel, 3, t), t4 = over(0.0, -travel, 4, t);
    const double scale = over(1.0, 0.5, 1, t) * over(1.0, 2.0, 2, t) * over(1.0, 0.5, 3, t) * over(1.0, 2.0, 4, t);
    return {QPointF(-t2 - t4, t1 + t3), QPointF(t1 + t3, t2 + t4), scale, 360.0 * t};
}
}  // namespace detail

SpinKitWanderingCubes::SpinKitWanderingCubes(QColor color, double size, BoxShape shape, double offset,
                                             SpinKitDuration duration, QWidget* parent)
    : SpinKitWidget(color, size, duration, 1.0, parent, kOverflow),
      _shape(shape),
      _offset(offset),
      _controller(makeController(duration)) {
    _controller->repeat();
}

void SpinKitWanderingCubes::paintSpinner(QPainter& painter) {
    const auto pose = detail::wanderingCubesPose(_controller->value(), _offset);
    paintCube(painter, QPointF(_offset, 0.0), pose, pose.moveA, _shape, color());  // A first
    paintCube(painter, QPointF(0.0, 0.0), pose, pose.moveB, _shape, color());      // B on top
}

}  // namespace app
