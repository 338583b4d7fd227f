#include "zel_loading/src/spinkit/plane_turn.h"

#include <cmath>

#include "toolkit/tween.h"
#include "zel_loading/src/spinkit/spinkit_widget.h"

namespace app::spinkit {

QTransform planeTurn(double a1Degrees, double a2Degrees, double cx, double cy) {
    const double x = radians(-a1Degrees), y = radians(-a2Degrees);
    // Rx(x) · Ry(y) projected onto the screen plane:
    //   screen x' = cos(y) · x,   screen y' = sin(x) · sin(y) · x + cos(x) · y
    const QTransform turn(std::cos(y), std::sin(x) * std::sin(y), 0.0, std::cos(x), 0.0, 0.0);
    return QTransform::fromTranslate(-cx, -cy) * turn * QTransform::fromTranslate(cx, cy);
}

double planeTurnA1(double t) {
    static const auto tween =
        toolkit::curvedTween(0.0, 180.0, std::make_shared<toolkit::Interval>(0.0, 0.5, toolkit::Curves::easeIn()));
    return tween.transform(t);
}

double planeTurnA2(double t) {
    static const auto tween =
        toolkit::curvedTween(0.0, 180.0, std::make_shared<toolkit::Interval>(0.5, 1.0, toolkit::Curves::easeOut()));
    return tween.transform(t);
}

}  // namespace app::spinkit
