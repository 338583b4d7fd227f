#pragma once

#include "zel_loading/src/spinkit/spinkit_widget.h"

namespace app {

// A dot that spins about its vertical axis, three and a half turns a cycle, slowing down.
class SpinKitSpinningCircle : public SpinKitWidget {
public:
    static constexpr SpinKitDuration kDefaultDuration{1200};
    explicit SpinKitSpinningCircle(QColor color, double size = 40.0, BoxShape shape = BoxShape::circle,
                                   SpinKitDuration duration = kDefaultDuration, QWidget* parent = nullptr);

protected:
    void paintSpinner(QPainter& painter) override;

private:
    BoxShape _shape;
    toolkit::AnimationController* _controller;
};

}  // namespace app
