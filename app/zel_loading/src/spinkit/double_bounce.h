#pragma once

#include "zel_loading/src/spinkit/spinkit_widget.h"

namespace app {

// Two see-through dots on top of each other, one growing while the other shrinks.
class SpinKitDoubleBounce : public SpinKitWidget {
public:
    static constexpr SpinKitDuration kDefaultDuration{2000};
    explicit SpinKitDoubleBounce(QColor color, double size = 40.0, SpinKitDuration duration = kDefaultDuration,
                                 QWidget* parent = nullptr);

protected:
    void paintSpinner(QPainter& painter) override;

private:
    toolkit::AnimationController* _controller;
};

}  // namespace app
