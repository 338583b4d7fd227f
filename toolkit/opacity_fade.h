#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>
#include <chrono>

#include "toolkit/animation_controller.h"

class QGraphicsOpacityEffect;

namespace toolkit {

// Draws a widget, children and all, at an opacity that animates linearly to each new target
// from the opacity in force, so a reversal mid-fade turns back from where it stands. The widget
// keeps its place; from the moment it starts to fade out it takes no pointer input, which goes
// through to whatever lies beneath, so a control the user cannot see cannot be pressed.
class OpacityFade : public QObject {
    Q_OBJECT
public:
    // Starts shown (opacity 1) or hidden (opacity 0), without a fade.
    OpacityFade(QWidget* target, double opacity, std::chrono::milliseconds duration);

    // Fades to opacity 1 (shown) or 0 (hidden) from the opacity in force.
    void fadeTo(bool shown);
    // The opacity the fade goes to, and the one drawn now.
    double targetOpacity() const { return _target; }
    double currentOpacity() const { return _controller.value(); }
    bool isFading() const { return _controller.isAnimating(); }

private:
    void apply();

    QPointer<QWidget> _widget;
    QGraphicsOpacityEffect* _effect;
    AnimationController _controller;
    double _target;
};

}  // namespace toolkit
