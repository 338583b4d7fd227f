#pragma once

#include "zel_loading/src/spinkit/spinkit_widget.h"

namespace app {

// Two dots that trade sizes while the pair turns about the centre.
class SpinKitChasingDots : public SpinKitWidget {
public:
    static constexpr SpinKitDuration kDefaultDuration{2000};
    explicit SpinKitChasingDots(QColor color, double size = 40.0, SpinKitDuration duration = kDefaultDuration,
                                QWidget* parent = nullptr);

protected:
    void paintSpinner(QPainter& painter) override;

private:
    toolkit::AnimationController* _scaleCtrl;
    toolkit::AnimationController* _rotateCtrl;
};

}  // namespace app
