#pragma once

#include <QWidget>
#include <functional>

#include "toolkit/animation_controller.h"

namespace app {

// The entry animation of the loading box: wraps the box so that it follows the driver's value
// (0…1).
class EasyLoadingAnimation {
public:
    virtual ~EasyLoadingAnimation() = default;
    // Returns a new widget holding `child` that follows `controller`; the caller owns it.
    virtual QWidget* buildWidget(QWidget* child, toolkit::AnimationController* controller,
                                 Qt::Alignment alignment) const = 0;
};

namespace detail {

// How the box is drawn for one value of the driver.
struct BoxFrame {
    double opacity = 1.0;
    double scale = 1.0;
    // Vertical shift as a share of the box's own height.
    double shift = 0.0;
};

// The wrapper the built-in animations return: draws `child` as `frame(value)` says, on every
// tick of the driver. At the identity frame it draws the child directly.
QWidget* animatedBox(QWidget* child, toolkit::AnimationController* controller,
                     std::function<BoxFrame(double value)> frame);

}  // namespace detail

}  // namespace app
