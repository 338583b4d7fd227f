/*
 * Declares the entry animation whose direction of movement, if any, depends on the alignment.
 */
#pragma once

#include "zel_loading/src/animations/animation.h"

namespace app {

class OffsetAnimation : public EasyLoadingAnimation {
public:
    QWidget* buildWidget(QWidget* child, toolkit::AnimationController* controller,
                         Qt::Alignment alignment) const override;
};

}  // namespace app
