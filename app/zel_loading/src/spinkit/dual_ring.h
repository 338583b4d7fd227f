#pragma once

#include "zel_loading/src/spinkit/spinkit_widget.h"

namespace app {

// Two opposite quarter arcs of a ring that turn about the centre.
class SpinKitDualRing : public SpinKitWidget {
public:
    static constexpr SpinKitDuration kDefaultDuration{1200};
    explicit SpinKitDualRing(QColor color, double size = 40.0, double lineWidth = 4.0,
                             SpinKitDuration duration = kDefaultDuration, QWidget* parent = nullptr);

protected:
    void paintSpinner(QPainter& painter) override;

private:
    double _lineWidth;
    toolkit::AnimationController* _controller;
};

}  // namespace app
