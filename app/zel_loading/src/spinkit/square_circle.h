#pragma once

#include "zel_loading/src/spinkit/spinkit_widget.h"

namespace app {

// A shape that turns between a small turned circle and a large square.
class SpinKitSquareCircle : public SpinKitWidget {
public:
    static constexpr SpinKitDuration kDefaultDuration{500};
    explicit SpinKitSquareCircle(QColor color, double size = 40.0, SpinKitDuration duration = kDefaultDuration,
                                 QWidget* parent = nullptr);

protected:
    void paintSpinner(QPainter& painter) override;

private:
    toolkit::AnimationController* _controller;
};

}  // namespace app
