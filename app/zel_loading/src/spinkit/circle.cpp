/*
 * Each paint draws twelve circles round the centre, sized from one repeating driver that each dot
 * reads with its own delay.
 */
#include "zel_loading/src/spinkit/circle.h"

#include <QPainter>

#include "zel_loading/src/spinkit/tweens/delay_tween.h"

namespace app {

namespace {
constexpr int kDots = 12;
constexpr double kDotDiameter = 6.0;
}  // namespace

SpinKitCircle::SpinKitCircle(QColor color, double size, SpinKitDuration duration, QWidget* parent)
    : SpinKitWidget(color, size, duration, 1.0, parent), _controller(makeController(duration)) {
    _controller->repeat();
}

void SpinKitCircle::paintSpinner(QPainter& painter) {
    for (int i = 0; i < kDots; ++i) {
        // Neighbours are a twelfth of a cycle apart, so the wave closes round the ring: dot 3 has
        // a delay of 0.25, or 300 ms at the default duration.
        const double scale = DelayTween(0.0, 1.0, i / double(kDots)).evaluate(*_controller);
        painter.save();
        spinkit::placeInQuadrant(painter, spinkit::radians(30.0 * i));
        spinkit::fillShape(painter, BoxShape::circle, kDotDiameter * scale, color());
        painter.restore();
    }
}

}  // namespace app
