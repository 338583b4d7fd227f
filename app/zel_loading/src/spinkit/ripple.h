#pragma once

#include "zel_loading/src/spinkit/spinkit_widget.h"

namespace app {

// Two rings that spread out from the centre and fade, half a ring apart.
class SpinKitRipple : public SpinKitWidget {
public:
    static constexpr SpinKitDuration kDefaultDuration{1800};
    explicit SpinKitRipple(QColor color, double size = 40.0, double borderWidth = 6.0,
                           SpinKitDuration duration = kDefaultDuration, QWidget* parent = nullptr);

protected:
    void paintSpinner(QPainter& painter) override;

private:
    double _borderWidth;
    toolkit::AnimationController* _controller;
};

}  // namespace app
