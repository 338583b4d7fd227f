#include "toolkit/curves.h"

#include <algorithm>
#include <cmath>

namespace toolkit {

namespace {

// One coordinate of the Bézier with end points 0 and 1 and control values p1, p2.
double bezier(double p1, double p2, double s) {
    const double r = 1.0 - s;
    return 3.0 * p1 * r * r * s + 3.0 * p2 * r * s * s + s * s * s;
}

}  // namespace

double Cubic::transform(double t) const {
    t = std::clamp(t, 0.0, 1.0);
    if (t == 0.0 || t == 1.0) return t;
    // x(s) is monotonic on 0…1 for control x values in 0…1: bisect for the s with x(s) = t.
    double low = 0.0, high = 1.0, s = t;
    for (int i = 0; i < 60; ++i) {
        s = (low + high) / 2.0;
        const double x = bezier(_a, _c, s);
        if (std::abs(x - t) < 1e-9) break;
        if (x < t)
            low = s;
        else
            high = s;
    }
    return bezier(_b, _d, s);
}

Interval::Interval(double begin, double end, CurvePtr curve)
    : _begin(begin), _end(end), _curve(curve ? std::move(curve) : Curves::linear()) {}

double Interval::transform(double t) const {
    const double u = std::clamp((t - _begin) / (_end - _begin), 0.0, 1.0);
    return _curve->transform(u);
}

namespace Curves {
CurvePtr linear() {
    static const CurvePtr curve = std::make_shared<Linear>();
    return curve;
}
CurvePtr easeIn() {
    static const CurvePtr curve = std::make_shared<Cubic>(0.42, 0.0, 1.0, 1.0);
    return curve;
}
CurvePtr easeOut() {
    static const CurvePtr curve = std::make_shared<Cubic>(0.0, 0.0, 0.58, 1.0);
    return curve;
}
CurvePtr easeInOut() {
    static const CurvePtr curve = std::make_shared<Cubic>(0.42, 0.0, 0.58, 1.0);
    return curve;
}
CurvePtr easeInOutCubic() {
    static const CurvePtr curve = std::make_shared<Cubic>(0.645, 0.045, 0.355, 1.0);
    return curve;
}
CurvePtr fastOutSlowIn() {
    static const CurvePtr curve = std::make_shared<Cubic>(0.4, 0.0, 0.2, 1.0);
    return curve;
}
}  // namespace Curves

}  // namespace toolkit
