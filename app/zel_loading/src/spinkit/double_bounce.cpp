/*
 * Two circles share the centre and one driver, and their diameters add up to the full 40 at each
 * paint.
 */
#include "zel_loading/src/spinkit/double_bounce.h"

#include <QPainter>
#include <cmath>

#include "toolkit/tween.h"

namespace app {

SpinKitDoubleBounce::SpinKitDoubleBounce(QColor color, double size, SpinKitDuration duration, QWidget* parent)
    : SpinKitWidget(color, size, duration, 1.0, parent), _controller(makeController(duration)) {
    _controller->repeat(true);
}

void SpinKitDoubleBounce::paintSpinner(QPainter& painter) {
    static const auto tween = toolkit::curvedTween(-1.0, 1.0, toolkit::Curves::easeInOut());
    const double v = tween.evaluate(*_controller);
    const QColor dotColor = spinkit::withOpacity(color(), 0.6);
    painter.translate(20.0, 20.0);
    // The absolute value makes the first circle full at v = 0 and gone at either end; v = −0.25
    // gives diameters of 30 and 10. The opacity of 0.6 lets the smaller circle show inside the
    // larger.
    spinkit::fillShape(painter, BoxShape::circle, 40.0 * (1.0 - std::abs(v)), dotColor);  // below
    spinkit::fillShape(painter, BoxShape::circle, 40.0 * std::abs(v), dotColor);          // above
}

}  // namespace app
