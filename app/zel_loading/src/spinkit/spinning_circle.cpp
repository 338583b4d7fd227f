#include "zel_loading/src/spinkit/spinning_circle.h"

#include <QPainter>
#include <cmath>
#include <numbers>

#include "toolkit/tween.h"

namespace app {

SpinKitSpinningCircle::SpinKitSpinningCircle(QColor color, double size, BoxShape shape, SpinKitDuration duration,
                                             QWidget* parent)
    : SpinKitWidget(color, size, duration, 1.0, parent), _shape(shape), _controller(makeController(duration)) {
    _controller->repeat();
}

void SpinKitSpinningCircle::paintSpinner(QPainter& painter) {
    static const auto turns = toolkit::curvedTween(0.0, 7.0, toolkit::Curves::easeOut());
    // A turn about the vertical axis through the centre, seen flat: the width shrinks by cos.
    const double angle = -turns.evaluate(*_controller) * std::numbers::pi;
    painter.translate(20.0, 20.0);
    painter.scale(std::cos(angle), 1.0);
    spinkit::fillShape(painter, _shape, 40.0, color());
}

}  // namespace app
