#include "zel_loading/src/spinkit/fading_cube.h"

#include <QPainter>

#include "zel_loading/src/spinkit/tweens/delay_tween.h"

namespace app {

namespace {
// The drawing goes past the box: the turned squares reach 1.1 × 20√2 ≈ 31.1 from the centre.
constexpr double kOverflow = 12.0;
}  // namespace

SpinKitFadingCube::SpinKitFadingCube(QColor color, double size, SpinKitDuration duration,
                                     QWidget* parent)
    : SpinKitWidget(color, size, duration, 1.0, parent, kOverflow), _controller(makeController(duration)) {
    _controller->repeat();
}

void SpinKitFadingCube::paintSpinner(QPainter& painter) {
    // The whole group turned by −45 degrees about the centre.
    painter.translate(20.0, 20.0);
    spinkit::rotateRadians(painter, -0.7853985);
    painter.translate(-20.0, -20.0);
    for (int i = 0; i < 4; ++i) {
        const double opacity = DelayTween(0.0, 1.0, 0.3 * i).evaluate(*_controller);
        painter.save();
        // Each square scaled by 1.1 about the spinner's centre.
        painter.translate(20.0, 20.0);
        painter.scale(1.1, 1.1);
        painter.translate(-20.0, -20.0);
        spinkit::placeInQuadrant(painter, spinkit::radians(90.0 * i));
        spinkit::fillShape(painter, BoxShape::rectangle, 20.0, spinkit::withOpacity(color(), opacity));
        painter.restore();
    }
}

}  // namespace app
