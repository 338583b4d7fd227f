#include "zel_loading/src/animations/scale_animation.h"

namespace app {

// The box grows from its centre and fades in with v.
QWidget* ScaleAnimation::buildWidget(QWidget* child, toolkit::AnimationController* controller, Qt::Alignment) const {
    return detail::animatedBox(child, controller, [](double v) { return detail::BoxFrame{v, v, 0.0}; });
}

}  // namespace app
