#pragma once

#include "zel_loading/src/spinkit/spinkit_widget.h"

namespace app {

// Three dots in a row that swell and shrink one after another; twice as wide as high.
class SpinKitThreeBounce : public SpinKitWidget {
public:
    static constexpr SpinKitDuration kDefaultDuration{1400};
    explicit SpinKitThreeBounce(QColor color, double size = 40.0, SpinKitDuration duration = kDefaultDuration,
                                QWidget* parent = nullptr);

protected:
    void paintSpinner(QPainter& painter) override;

private:
    toolkit::AnimationController* _controller;
};

}  // namespace app
