/*
 * Two circles trade size while the box that holds them turns about its centre. One driver feeds
 * the sizes and another of the same duration feeds the turn, and each paint works out the whole
 * picture from their present values.
 */
#include "zel_loading/src/spinkit/chasing_dots.h"

#include <QPainter>
#include <cmath>

#include "toolkit/tween.h"

namespace app {

namespace {
// The drawing goes past the box: the dots at the corners swing out by 24/2 + 8√2 − 20 ≈ 3.3.
constexpr double kOverflow = 4.0;
}  // namespace

namespace {
constexpr double kDotDiameter = 24.0;

const toolkit::ChainedTween<double>& scaleTween() {
    static const auto tween = toolkit::curvedTween(-1.0, 1.0, toolkit::Curves::easeInOut());
    return tween;
}
}  // namespace

SpinKitChasingDots::SpinKitChasingDots(QColor color, double size, SpinKitDuration duration, QWidget* parent)
    : SpinKitWidget(color, size, duration, 1.0, parent, kOverflow),
      _scaleCtrl(makeController(duration)),
      _rotateCtrl(makeController(duration)) {
    _scaleCtrl->repeat(true);
    _rotateCtrl->repeat();
}

void SpinKitChasingDots::paintSpinner(QPainter& painter) {
    const double scale = scaleTween().evaluate(*_scaleCtrl);
    const double rotate = 360.0 * _rotateCtrl->value();

    painter.translate(20.0, 20.0);
    spinkit::rotateRadians(painter, spinkit::radians(rotate));
    painter.translate(-20.0, -20.0);

    const double half = kDotDiameter / 2.0;
    painter.save();
    painter.translate(half, half);  // top-left corner
    // The diameters are shares of 24 and add up to it: a scale of −1 gives 0 and 24, −0.25 gives
    // 18 and 6, and 0 gives 24 and 0.
    spinkit::fillShape(painter, BoxShape::circle, kDotDiameter * (1.0 - std::abs(scale)), color());
    painter.restore();
    // This offset counts from the corner of the turned box, which the restore above brought back.
    painter.translate(half, 40.0 - half);  // bottom-left corner
    spinkit::fillShape(painter, BoxShape::circle, kDotDiameter * std::abs(scale), color());
}

}  // namespace app
