/*
 * Four shapes of the caller's choice stand a quarter turn apart and fade on one repeating driver,
 * each with a delay from a table.
 */
#include "zel_loading/src/spinkit/fading_four.h"

#include <QPainter>

#include "zel_loading/src/spinkit/tweens/delay_tween.h"

namespace app {

namespace {
constexpr double kDelays[4] = {0.0, -0.9, -0.6, -0.3};
constexpr double kDotDiameter = 10.0;
}  // namespace

SpinKitFadingFour::SpinKitFadingFour(QColor color, double size, BoxShape shape, SpinKitDuration duration,
                                     QWidget* parent)
    : SpinKitWidget(color, size, duration, 1.0, parent), _shape(shape), _controller(makeController(duration)) {
    _controller->repeat();
}

void SpinKitFadingFour::paintSpinner(QPainter& painter) {
    for (int i = 0; i < 4; ++i) {
        const double opacity = DelayTween(0.0, 1.0, kDelays[i]).evaluate(*_controller);
        painter.save();
        spinkit::placeInQuadrant(painter, spinkit::radians(90.0 * i));
        spinkit::fillShape(painter, _shape, kDotDiameter, spinkit::withOpacity(color(), opacity));
        painter.restore();
    }
}

}  // namespace app
