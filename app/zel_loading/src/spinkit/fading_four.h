#pragma once

#include "zel_loading/src/spinkit/spinkit_widget.h"

namespace app {

// Four dots round the centre that fade in and out in turn.
class SpinKitFadingFour : public SpinKitWidget {
public:
    static constexpr SpinKitDuration kDefaultDuration{1200};
    explicit SpinKitFadingFour(QColor color, double size = 40.0, BoxShape shape = BoxShape::circle,
                               SpinKitDuration duration = kDefaultDuration, QWidget* parent = nullptr);

protected:
    void paintSpinner(QPainter& painter) override;

private:
    BoxShape _shape;
    toolkit::AnimationController* _controller;
};

}  // namespace app
