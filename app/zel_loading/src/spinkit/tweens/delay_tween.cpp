/*
 * Maps the sine's −1…1 onto begin…end; at t = delay the result is halfway.
 */
#include "zel_loading/src/spinkit/tweens/delay_tween.h"

#include <cmath>
#include <numbers>

namespace app {

double DelayTween::lerp(double t) const {
    return begin + (end - begin) * (std::sin(2.0 * std::numbers::pi * (t - delay)) + 1.0) / 2.0;
}

}  // namespace app
