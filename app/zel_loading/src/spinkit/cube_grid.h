#pragma once

#include "zel_loading/src/spinkit/spinkit_widget.h"

namespace app {

// A 3 × 3 grid of squares that shrink in a diagonal wave and grow back.
class SpinKitCubeGrid : public SpinKitWidget {
public:
    static constexpr SpinKitDuration kDefaultDuration{1200};
    explicit SpinKitCubeGrid(QColor color, double size = 40.0, SpinKitDuration duration = kDefaultDuration,
                             QWidget* parent = nullptr);

protected:
    void paintSpinner(QPainter& painter) override;

private:
    toolkit::AnimationController* _controller;
};

}  // namespace app
