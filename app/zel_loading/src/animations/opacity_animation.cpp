#include "zel_loading/src/animations/opacity_animation.h"

namespace app {

// The box is drawn at opacity v.
QWidget* OpacityAnimation::buildWidget(QWidget* child, toolkit::AnimationController* controller, Qt::Alignment) const {
    return detail::animatedBox(child, controller, [](double v) { return detail::BoxFrame{v, 1.0, 0.0}; });
}

}  // namespace app
