/*
 * One repeating driver feeds two tweens that split the cycle: the first pours the sand and the
 * second turns the glass over. Each paint sets up the turned box, then has the glass's paths built
 * anew for the poured share and draws them. The geometry is a pure function of box size and share,
 * apart from any painter.
 */
#include "zel_loading/src/spinkit/pouring_hour_glass.h"

#include <QPainter>
#include <algorithm>
#include <numbers>

#include "toolkit/tween.h"

namespace app {

namespace {
// The side that still fits in the 40 box when turned by 45 degrees: 40 / √2.
constexpr double kGlassSide = 28.284271247461902;
}  // namespace

namespace detail {

HourGlassPaint::Shapes HourGlassPaint::shapes(double w, double h, double g) {
    const double cx = w / 2.0;
    const double half = h / 2.0;
    // For the 28.28 box this gives a half-width of about 11.3, and the gap stays at its floor of
    // 3, as 5% of 11.3 is only about 0.57.
    const double hw = std::min(cx * 0.8, half);
    const double gap = std::max(3.0, hw * 0.05);

    Shapes s;
    s.strokeWidth = gap;

    // Set in by half the stroke, so that the outer edge of the top line falls on 0 and that of the
    // bottom line on h.
    s.outline.moveTo(cx - hw, gap / 2.0);
    s.outline.lineTo(cx + hw, gap / 2.0);
    s.outline.lineTo(cx + gap, half);
    s.outline.lineTo(cx + hw, h - gap / 2.0);
    s.outline.lineTo(cx - hw, h - gap / 2.0);
    s.outline.lineTo(cx - gap, half);
    s.outline.closeSubpath();

    QPainterPath upperRect;
    // The sand's level sinks from the top at g = 0 to the neck at g = 1, where the rectangle has
    // no height and nothing is left.
    upperRect.addRect(QRectF(QPointF(0.0, half * g), QPointF(w, half)));
    s.upperSand = s.outline.intersected(upperRect);

    QPainterPath pile;
    pile.moveTo(cx, h - gap / 2.0);
    pile.lineTo(cx + hw * g, h - gap / 2.0);
    // The peak rises a gap faster than the level sinks, so near g = 1 it passes the neck; the cut
    // with the lower half below keeps it out of the upper bulb.
    pile.lineTo(cx, h - gap / 2.0 - half * g - gap);
    pile.lineTo(cx - hw * g, h - gap / 2.0);
    pile.closeSubpath();
    QPainterPath lowerRect;
    lowerRect.addRect(QRectF(QPointF(0.0, half), QPointF(w, h)));
    s.lowerSand = pile.intersected(lowerRect);

    s.stream = QLineF(cx, half, cx, h - gap / 2.0);
    return s;
}

void HourGlassPaint::paint(QPainter& painter, QSizeF size) const {
    const Shapes s = shapes(size.width(), size.height(), _poured);
    painter.setPen(QPen(_color, s.strokeWidth));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(s.outline);
    painter.fillPath(s.upperSand, _color);
    painter.fillPath(s.lowerSand, _color);
    painter.drawLine(s.stream);
}

}  // namespace detail

SpinKitPouringHourGlass::SpinKitPouringHourGlass(QColor color, double size, SpinKitDuration duration, QWidget* parent)
    : SpinKitWidget(color, size, duration, 1.0, parent), _controller(makeController(duration)) {
    _controller->repeat();
}

void SpinKitPouringHourGlass::paintSpinner(QPainter& painter) {
    using toolkit::Interval;
    // Pouring stays at 1 while the glass turns in the last tenth. The half turn brings the full
    // bulb to the top, which is where the next cycle starts with g = 0 and no turn.
    static const auto pouring =
        toolkit::curvedTween(0.0, 1.0, std::make_shared<Interval>(0.0, 0.9, toolkit::Curves::linear()));
    static const auto turnOver =
        toolkit::curvedTween(0.0, 0.5, std::make_shared<Interval>(0.9, 1.0, toolkit::Curves::fastOutSlowIn()));

    painter.translate(20.0, 20.0);
    spinkit::rotateRadians(painter, turnOver.evaluate(*_controller) * 2.0 * std::numbers::pi);
    // The glass is drawn from its box's top-left corner, so this puts its middle on the pivot.
    painter.translate(-kGlassSide / 2.0, -kGlassSide / 2.0);
    detail::HourGlassPaint(pouring.evaluate(*_controller), color()).paint(painter, QSizeF(kGlassSide, kGlassSide));
}

}  // namespace app
