/*
 * Draws three dots from one driver, each following the same sine 0.2 of a cycle behind its left
 * neighbour. At the default 1400 ms that lag is 280 ms.
 */
#include "zel_loading/src/spinkit/three_bounce.h"

#include <QPainter>

#include "zel_loading/src/spinkit/tweens/delay_tween.h"

namespace app {

namespace {
constexpr double kBoxWidth = 80.0;
constexpr double kDotDiameter = 20.0;
// Evenly spread: equal space before, between and after the three dots.
constexpr double kGap = (kBoxWidth - 3 * kDotDiameter) / 4.0;
}  // namespace

SpinKitThreeBounce::SpinKitThreeBounce(QColor color, double size, SpinKitDuration duration, QWidget* parent)
    : SpinKitWidget(color, size, duration, 2.0, parent), _controller(makeController(duration)) {
    _controller->repeat();
}

void SpinKitThreeBounce::paintSpinner(QPainter& painter) {
    for (int i = 0; i < 3; ++i) {
        const double scale = DelayTween(0.0, 1.0, 0.2 * i).evaluate(*_controller);
        painter.save();
        // The gap is (80 − 60) / 4 = 5, so the centres lie at 15, 40 and 65.
        painter.translate(kGap + i * (kDotDiameter + kGap) + kDotDiameter / 2.0, 20.0);
        spinkit::fillShape(painter, BoxShape::circle, kDotDiameter * scale, color());
        painter.restore();
    }
}

}  // namespace app
