/*
 * Draws an arc that lengthens from a quarter circle to five sixths and back while it turns. One
 * driver value feeds three motions: the sweep, the start angle and a rotation of the whole
 * drawing. A painter object made for each frame then strokes the arc.
 */
#include "zel_loading/src/spinkit/ring.h"

#include <QPainter>
#include <QtMath>
#include <algorithm>
#include <numbers>

#include "toolkit/tween.h"

namespace app {

void RingPainter::paint(QPainter& painter, QSizeF size) const {
    const double diameter = std::min(size.width(), size.height()) - _paintWidth;
    // A stroke as wide as the box leaves no circle to draw.
    if (diameter <= 0.0) return;
    const QRectF circle((size.width() - diameter) / 2.0, (size.height() - diameter) / 2.0, diameter, diameter);
    painter.setPen(QPen(_color, _paintWidth, Qt::SolidLine, Qt::SquareCap));
    painter.setBrush(Qt::NoBrush);
    // Qt counts angles counter-clockwise in sixteenths of a degree; ours go clockwise.
    painter.drawArc(circle, qRound(-qRadiansToDegrees(_startAngle) * 16),
                    qRound(-qRadiansToDegrees(_sweep * 2.0 * std::numbers::pi) * 16));
}

SpinKitRing::SpinKitRing(QColor color, double size, double lineWidth, SpinKitDuration duration, QWidget* parent)
    : SpinKitWidget(color, size, duration, 1.0, parent), _lineWidth(lineWidth), _controller(makeController(duration)) {
    _controller->repeat();
}

void SpinKitRing::paintSpinner(QPainter& painter) {
    using toolkit::Interval;
    static const auto animation2 =
        toolkit::curvedTween(-2.0 / 3.0, 0.5, std::make_shared<Interval>(0.5, 1.0, toolkit::Curves::linear()));
    static const auto animation3 = toolkit::curvedTween(0.25, 5.0 / 6.0, std::make_shared<SpinKitRingCurve>());
    const double t = _controller->value();

    // The drawing turns about (20, 20). The start angle waits at −120° until t = 0.5, then runs to
    // 90°; with the 150° of rotation reached at t = 1 the arc starts at 240°, which is −120°
    // again, so the loop closes without a jump.
    painter.translate(20.0, 20.0);
    spinkit::rotateRadians(painter, t * 5.0 * std::numbers::pi / 6.0);
    painter.translate(-20.0, -20.0);
    RingPainter(_lineWidth, animation3.transform(t), std::numbers::pi * animation2.transform(t), color())
        .paint(painter, QSizeF(40.0, 40.0));
}

}  // namespace app
