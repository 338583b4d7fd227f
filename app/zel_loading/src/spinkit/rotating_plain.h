#pragma once

#include "zel_loading/src/spinkit/spinkit_widget.h"

namespace app {

// A square that flips over one axis and then the other.
class SpinKitRotatingPlain : public SpinKitWidget {
public:
    static constexpr SpinKitDuration kDefaultDuration{1200};
    explicit SpinKitRotatingPlain(QColor color, double size = 40.0, SpinKitDuration duration = kDefaultDuration,
                                  QWidget* parent = nullptr);

protected:
    void paintSpinner(QPainter& painter) override;

private:
    toolkit::AnimationController* _controller;
};

}  // namespace app
