#pragma once

#include <memory>
#include <utility>
#include <vector>

#include "toolkit/animation_controller.h"
#include "toolkit/curves.h"

namespace toolkit {

// Something that maps a driver's value t (0…1) to a value of type T.
template <typename T>
class Animatable {
public:
    virtual ~Animatable() = default;
    virtual T transform(double t) const = 0;
    // The value for the driver's present value.
    T evaluate(const AnimationController& controller) const { return transform(controller.value()); }
};

template <typename T>
using AnimatablePtr = std::shared_ptr<const Animatable<T>>;

// From begin to end: begin + (end − begin) × t.
template <typename T>
class Tween : public Animatable<T> {
public:
    Tween(T begin, T end) : begin(std::move(begin)), end(std::move(end)) {}
    virtual T lerp(double t) const { return begin + (end - begin) * t; }
    T transform(double t) const override { return lerp(t); }

    T begin;
    T end;
};

// A curve as a tween of the progress itself.
class CurveTween final : public Animatable<double> {
public:
    explicit CurveTween(CurvePtr curve) : _curve(std::move(curve)) {}
    double transform(double t) const override { return _curve->transform(t); }

private:
    CurvePtr _curve;
};

// `outer` applied to the value of `inner`: outer.transform(inner.transform(t)).
template <typename T>
class ChainedTween final : public Animatable<T> {
public:
    ChainedTween(AnimatablePtr<T> outer, AnimatablePtr<double> inner)
        : _outer(std::move(outer)), _inner(std::move(inner)) {}
    T transform(double t) const override { return _outer->transform(_inner->transform(t)); }

private:
    AnimatablePtr<T> _outer;
    AnimatablePtr<double> _inner;
};

// Chains a tween to a curve (or any Animatable<double>): chain(Tween(0, 30), CurveTween(c)).
template <typename Outer, typename Inner>
auto chain(Outer outer, Inner inner) {
    using T = decltype(outer.transform(0.0));
    return ChainedTween<T>(std::make_shared<Outer>(std::move(outer)), std::make_shared<Inner>(std::move(inner)));
}

// Shorthand for the common "from a to b along a curve (or interval)".
inline ChainedTween<double> curvedTween(double begin, double end, CurvePtr curve) {
    return chain(Tween<double>(begin, end), CurveTween(std::move(curve)));
}

// Consecutive tweens sharing the driver's range in proportion to their weights.
class TweenSequence final : public Animatable<double> {
public:
    struct Item {
        AnimatablePtr<double> tween;
        double weight;
    };
    explicit TweenSequence(std::vector<Item> items);
    double transform(double t) const override;

private:
    std::vector<Item> _items;
    double _totalWeight = 0.0;
};

// A tween that keeps one value.
class ConstantTween final : public Animatable<double> {
public:
    explicit ConstantTween(double value) : _value(value) {}
    double transform(double) const override { return _value; }

private:
    double _value;
};

}  // namespace toolkit
