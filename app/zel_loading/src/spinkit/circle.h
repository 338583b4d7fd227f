#pragma once

#include "zel_loading/src/spinkit/spinkit_widget.h"

namespace app {

// Twelve dots on a ring that swell and shrink in turn, clockwise.
class SpinKitCircle : public SpinKitWidget {
public:
    static constexpr SpinKitDuration kDefaultDuration{1200};
    explicit SpinKitCircle(QColor color, double size = 40.0, SpinKitDuration duration = kDefaultDuration,
                           QWidget* parent = nullptr);

protected:
    void paintSpinner(QPainter& painter) override;

private:
    toolkit::AnimationController* _controller;
};

}  // namespace app
