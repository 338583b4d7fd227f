#pragma once

#include "toolkit/curves.h"
#include "zel_loading/src/spinkit/spinkit_widget.h"

namespace app {

// Up and back down: 2t for t ≤ 0.5, else 2(1 − t).
class SpinKitRingCurve : public toolkit::Curve {
public:
    double transform(double t) const override { return t <= 0.5 ? 2.0 * t : 2.0 * (1.0 - t); }
};

// One open arc on the circle centred in the box, of diameter min(w, h) − paintWidth so that the
// stroke stays inside, from `startAngle` radians sweeping `sweep` × 2π clockwise, square ends.
class RingPainter {
public:
    RingPainter(double paintWidth, double sweep, double startAngle, QColor color)
        : _paintWidth(paintWidth), _sweep(sweep), _startAngle(startAngle), _color(color) {}
    void paint(QPainter& painter, QSizeF size) const;

private:
    double _paintWidth;
    double _sweep;
    double _startAngle;
    QColor _color;
};

// An arc that grows and shrinks while it turns.
class SpinKitRing : public SpinKitWidget {
public:
    static constexpr SpinKitDuration kDefaultDuration{1200};
    explicit SpinKitRing(QColor color, double size = 40.0, double lineWidth = 4.0,
                         SpinKitDuration duration = kDefaultDuration, QWidget* parent = nullptr);

protected:
    void paintSpinner(QPainter& painter) override;

private:
    double _lineWidth;
    toolkit::AnimationController* _controller;
};

}  // namespace app
