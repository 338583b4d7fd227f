#pragma once

#include "zel_loading/src/spinkit/spinkit_widget.h"

namespace app {

// Twelve dots on a ring whose opacities run round it as one sine wave, clockwise.
class SpinKitFadingCircle : public SpinKitWidget {
public:
    static constexpr SpinKitDuration kDefaultDuration{1200};
    explicit SpinKitFadingCircle(QColor color, double size = 40.0, SpinKitDuration duration = kDefaultDuration,
                                 QWidget* parent = nullptr);

    // The opacity of dot i (0…11) at the driver's present value.
    double dotOpacity(int i) const;

protected:
    void paintSpinner(QPainter& painter) override;

private:
    toolkit::AnimationController* _controller;
};

}  // namespace app
