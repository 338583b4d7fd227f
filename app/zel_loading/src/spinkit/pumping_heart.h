#pragma once

#include "toolkit/curves.h"
#include "zel_loading/src/spinkit/spinkit_widget.h"

namespace app {

// A heartbeat: a strong beat up to 1 and back, a pause, a weak beat up to 0.5 and back, a rest.
// Zero outside 0…0.94.
class SpinKitPumpCurve : public toolkit::Curve {
public:
    double transform(double t) const override;
};

// A filled heart that beats.
class SpinKitPumpingHeart : public SpinKitWidget {
public:
    static constexpr SpinKitDuration kDefaultDuration{2400};
    explicit SpinKitPumpingHeart(QColor color, double size = 40.0, SpinKitDuration duration = kDefaultDuration,
                                 QWidget* parent = nullptr);

protected:
    void paintSpinner(QPainter& painter) override;

private:
    toolkit::AnimationController* _controller;
};

}  // namespace app
