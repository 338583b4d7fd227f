/*
 * Draws two rings from one looping driver, each growing from the centre to the full box while its
 * opacity falls from 1 to 0. Their intervals overlap for half a cycle: at t = 0.5 the first ring
 * is at 2/3 of its size and the second at 1/3.
 */
#include "zel_loading/src/spinkit/ripple.h"

#include <QPainter>

#include "toolkit/tween.h"

namespace app {

SpinKitRipple::SpinKitRipple(QColor color, double size, double borderWidth, SpinKitDuration duration, QWidget* parent)
    : SpinKitWidget(color, size, duration, 1.0, parent),
      _borderWidth(borderWidth),
      _controller(makeController(duration)) {
    _controller->repeat();
}

void SpinKitRipple::paintSpinner(QPainter& painter) {
    using toolkit::Interval;
    static const auto animation1 =
        toolkit::curvedTween(0.0, 1.0, std::make_shared<Interval>(0.0, 0.75, toolkit::Curves::linear()));
    static const auto animation2 =
        toolkit::curvedTween(0.0, 1.0, std::make_shared<Interval>(0.25, 1.0, toolkit::Curves::linear()));
    painter.translate(20.0, 20.0);
    painter.setBrush(Qt::NoBrush);
    for (const double v : {animation1.evaluate(*_controller), animation2.evaluate(*_controller)}) {
        // At 0 the ring has no size and at 1 no opacity, so neither needs drawing.
        if (v <= 0.0 || v >= 1.0) continue;
        painter.save();
        // The scale thins the stroke too: a width of 6 at v = 0.5 is drawn as 3.
        painter.scale(v, v);
        // The ring's width lies inside its 40 circle.
        const double inset = _borderWidth / 2.0;
        painter.setPen(QPen(spinkit::withOpacity(color(), 1.0 - v), _borderWidth));
        painter.drawEllipse(QRectF(-20.0 + inset, -20.0 + inset, 40.0 - _borderWidth, 40.0 - _borderWidth));
        painter.restore();
    }
}

}  // namespace app
