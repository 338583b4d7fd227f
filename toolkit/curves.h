#pragma once

#include <memory>

namespace toolkit {

// An easing curve: maps the progress t of an animation to an eased progress.
// Curves are immutable and shared through `CurvePtr`.
class Curve {
public:
    virtual ~Curve() = default;
    virtual double transform(double t) const = 0;
};

using CurvePtr = std::shared_ptr<const Curve>;

// t itself, clamped to 0…1 like every curve here.
class Linear final : public Curve {
public:
    double transform(double t) const override { return t < 0.0 ? 0.0 : (t > 1.0 ? 1.0 : t); }
};

// The cubic Bézier from (0, 0) to (1, 1) with the control points (a, b) and (c, d).
// t is clamped to 0…1 first.
class Cubic final : public Curve {
public:
    constexpr Cubic(double a, double b, double c, double d) : _a(a), _b(b), _c(c), _d(d) {}
    double transform(double t) const override;

private:
    double _a, _b, _c, _d;
};

// An interval [begin, end] of the animation with a curve:
// u = (t − begin) / (end − begin) clamped to 0…1, then passed through the curve.
class Interval final : public Curve {
public:
    Interval(double begin, double end, CurvePtr curve);
    double transform(double t) const override;

private:
    double _begin, _end;
    CurvePtr _curve;
};

// The shared standard curves.
namespace Curves {
CurvePtr linear();
CurvePtr easeIn();          // (0.42, 0), (1, 1)
CurvePtr easeOut();         // (0, 0), (0.58, 1)
CurvePtr easeInOut();       // (0.42, 0), (0.58, 1)
CurvePtr easeInOutCubic();  // (0.645, 0.045), (0.355, 1)
CurvePtr fastOutSlowIn();   // (0.4, 0), (0.2, 1)
}  // namespace Curves

}  // namespace toolkit
