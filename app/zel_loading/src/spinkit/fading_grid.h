#pragma once

#include "zel_loading/src/spinkit/spinkit_widget.h"

namespace app {

// A 3 × 3 grid of dots whose opacities run round it in phases.
class SpinKitFadingGrid : public SpinKitWidget {
public:
    static constexpr SpinKitDuration kDefaultDuration{1200};
    explicit SpinKitFadingGrid(QColor color, double size = 40.0, BoxShape shape = BoxShape::circle,
                               SpinKitDuration duration = kDefaultDuration, QWidget* parent = nullptr);

protected:
    void paintSpinner(QPainter& painter) override;

private:
    BoxShape _shape;
    toolkit::AnimationController* _controller;
};

}  // namespace app
