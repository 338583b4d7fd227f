/*
 * Twelve circles of fixed size stand round the centre, and only their opacity changes, taken from
 * one repeating driver.
 */
#include "zel_loading/src/spinkit/fading_circle.h"

#include <QPainter>

#include "zel_loading/src/spinkit/tweens/delay_tween.h"

namespace app {

namespace {
constexpr int kDots = 12;
constexpr double kDotDiameter = 6.0;
}  // namespace

SpinKitFadingCircle::SpinKitFadingCircle(QColor color, double size, SpinKitDuration duration, QWidget* parent)
    : SpinKitWidget(color, size, duration, 1.0, parent), _controller(makeController(duration)) {
    _controller->repeat();
}

double SpinKitFadingCircle::dotOpacity(int i) const {
    // The delay is the dot's share of a full cycle, so dot 6 runs half a cycle from dot 0. The
    // value is read from the driver at each call, not stored, so painting and outside callers get
    // it the same way.
    return DelayTween(0.0, 1.0, i / double(kDots)).evaluate(*_controller);
}

void SpinKitFadingCircle::paintSpinner(QPainter& painter) {
    for (int i = 0; i < kDots; ++i) {
        painter.save();
        spinkit::placeInQuadrant(painter, spinkit::radians(30.0 * i));
        spinkit::fillShape(painter, BoxShape::circle, kDotDiameter, spinkit::withOpacity(color(), dotOpacity(i)));
        painter.restore();
    }
}

}  // namespace app
