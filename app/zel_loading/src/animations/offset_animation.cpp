#include "zel_loading/src/animations/offset_animation.h"

namespace app {

// The box fades in with v and comes in from its edge: shifted by (1 − v) × s × its height, where
// s is −1 at the top centre, +1 at the bottom centre and 0 elsewhere (so it stays put centred).
QWidget* OffsetAnimation::buildWidget(QWidget* child, toolkit::AnimationController* controller,
                                      Qt::Alignment alignment) const {
    double s = 0.0;
    if (alignment == (Qt::AlignTop | Qt::AlignHCenter)) s = -1.0;
    if (alignment == (Qt::AlignBottom | Qt::AlignHCenter)) s = 1.0;
    return detail::animatedBox(child, controller, [s](double v) { return detail::BoxFrame{v, 1.0, (1.0 - v) * s}; });
}

}  // namespace app
