#pragma once

#include <QRectF>
#include <functional>

#include "toolkit/tween.h"

class QPainter;

namespace app {

// A child drawn scaled vertically by an animation's value about the child's centre, unscaled
// horizontally. It is an element the spinner paints, not a widget of its own, so that each tick
// repaints the spinner once.
class ScaleYWidget {
public:
    using Child = std::function<void(QPainter&, const QRectF&)>;

    ScaleYWidget(Child child, toolkit::AnimatablePtr<double> scaleY, const toolkit::AnimationController& animation)
        : _child(std::move(child)), _scaleY(std::move(scaleY)), _animation(&animation) {}

    // Paints the child into `box`, scaled as the animation says now.
    void paint(QPainter& painter, const QRectF& box) const;
    double scaleY() const { return _scaleY->evaluate(*_animation); }

private:
    Child _child;
    toolkit::AnimatablePtr<double> _scaleY;
    const toolkit::AnimationController* _animation;
};

}  // namespace app
