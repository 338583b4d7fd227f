#pragma once

#include <QPointer>
#include <QTimer>

#include "toolkit/tween.h"
#include "zel_loading/src/spinkit/spinkit_widget.h"

namespace app {

// Four squares of a diamond that fold open one after another, 300 ms apart, and fold shut again.
class SpinKitFoldingCube : public SpinKitWidget {
public:
    static constexpr SpinKitDuration kDefaultDuration{2400};
    explicit SpinKitFoldingCube(QColor color, double size = 40.0, SpinKitDuration duration = kDefaultDuration,
                                QWidget* parent = nullptr);

    // The fold angle in degrees of driver k (1…4) at its present value.
    double foldAngle(int k) const;

protected:
    void paintSpinner(QPainter& painter) override;

private:
    void startStep();

    const SpinKitDuration _delay{300};
    toolkit::AnimationController* _controller1;
    toolkit::AnimationController* _controller2;
    toolkit::AnimationController* _controller3;
    toolkit::AnimationController* _controller4;
    // Children of the spinner: they die with it, so none fires after its removal.
    QTimer* _timer2;
    QTimer* _timer3;
    QTimer* _timer4;
};

}  // namespace app
