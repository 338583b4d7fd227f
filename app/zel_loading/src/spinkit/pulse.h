#pragma once

#include "zel_loading/src/spinkit/spinkit_widget.h"

namespace app {

// A dot that grows from nothing while it fades away.
class SpinKitPulse : public SpinKitWidget {
public:
    static constexpr SpinKitDuration kDefaultDuration{1000};
    explicit SpinKitPulse(QColor color, double size = 40.0, SpinKitDuration duration = kDefaultDuration,
                          QWidget* parent = nullptr);

protected:
    void paintSpinner(QPainter& painter) override;

private:
    toolkit::AnimationController* _controller;
};

}  // namespace app
