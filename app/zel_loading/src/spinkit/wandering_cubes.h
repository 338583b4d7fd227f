#pragma once

#include <QPointF>

#include "zel_loading/src/spinkit/spinkit_widget.h"

namespace app {

namespace detail {
// Where the two cubes are at the driver's value t: their moves from their starting corners,
// the common scale (about their top-left corners) and the turn in degrees (about their centres).
struct WanderingCubesPose {
    QPointF moveA, moveB;
    double scale;
    double rotate;
};
WanderingCubesPose wanderingCubesPose(double t, double travel);
}  // namespace detail

// Two cubes that chase each other clockwise round the corners of a square, shrinking and
// growing on the way.
class SpinKitWanderingCubes : public SpinKitWidget {
public:
    static constexpr SpinKitDuration kDefaultDuration{1800};
    explicit SpinKitWanderingCubes(QColor color, double size = 40.0, BoxShape shape = BoxShape::rectangle,
                                   double offset = 30.0, SpinKitDuration duration = kDefaultDuration,
                                   QWidget* parent = nullptr);

protected:
    void paintSpinner(QPainter& painter) override;

private:
    BoxShape _shape;
    double _offset;
    toolkit::AnimationController* _controller;
};

}  // namespace app
