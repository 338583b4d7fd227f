#pragma once

#include "toolkit/tween.h"

namespace app {

// A tween that follows one sine period over the driver's cycle, shifted by `delay` cycles:
// begin + (end − begin) × (sin(2π × (t − delay)) + 1) / 2. Periodic in t with period 1, so a
// restarting driver runs on without a jump.
class DelayTween : public toolkit::Tween<double> {
public:
    DelayTween(double begin, double end, double delay) : toolkit::Tween<double>(begin, end), delay(delay) {}
    double lerp(double t) const override;

    double delay;
};

}  // namespace app
