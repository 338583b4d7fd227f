#pragma once

#include "zel_loading/src/spinkit/spinkit_widget.h"

namespace app {

// Two opposite filled quarter sectors that spin four half-turns a cycle, slowing down.
class SpinKitHourGlass : public SpinKitWidget {
public:
    static constexpr SpinKitDuration kDefaultDuration{1200};
    explicit SpinKitHourGlass(QColor color, double size = 40.0, SpinKitDuration duration = kDefaultDuration,
                              QWidget* parent = nullptr);

protected:
    void paintSpinner(QPainter& painter) override;

private:
    toolkit::AnimationController* _controller;
};

}  // namespace app
