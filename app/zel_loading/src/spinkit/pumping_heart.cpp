/*
 * Draws a filled heart whose size follows a two-beat curve. The looping driver gives a value from
 * 0 to 1, the curve turns it into the strength of the beat, and the tween turns that into a scale
 * from 1 to 1.25 about the centre of the box. The outline itself does not change, so it is built
 * once, on first use, and shared by all hearts.
 */
#include "zel_loading/src/spinkit/pumping_heart.h"

#include <QPainter>
#include <QPainterPath>

#include "toolkit/tween.h"

namespace app {

namespace {
// The drawing goes past the box: the heart beats up to 1.25 × 40.
constexpr double kOverflow = 5.0;
}  // namespace

namespace {

// A heart 40 high, centred on the origin.
const QPainterPath& heart() {
    static const QPainterPath path = [] {
        QPainterPath p;
        p.moveTo(0.0, 18.0);
        p.cubicTo(-4.0, 13.0, -20.0, 4.0, -20.0, -7.0);
        p.cubicTo(-20.0, -15.0, -14.0, -20.0, -9.5, -20.0);
        p.cubicTo(-4.5, -20.0, -1.5, -17.0, 0.0, -13.0);
        p.cubicTo(1.5, -17.0, 4.5, -20.0, 9.5, -20.0);
        p.cubicTo(14.0, -20.0, 20.0, -15.0, 20.0, -7.0);
        p.cubicTo(20.0, 4.0, 4.0, 13.0, 0.0, 18.0);
        p.closeSubpath();
        // Stretch the drawn outline to exactly 40 high.
        const QRectF bounds = p.boundingRect();
        // The call made last acts on the points first: the centre moves to 0, then the height is
        // stretched. The raw outline runs from −20 to 18, so its tip ends at (18 + 1) × 40/38 =
        // 20.
        QTransform fit;
        fit.scale(1.0, 40.0 / bounds.height());
        fit.translate(0.0, -bounds.center().y());
        return fit.map(p);
    }();
    return path;
}

}  // namespace

// The slopes are 1/0.22 and 0.5/0.22, so neighbouring pieces meet: 0.11 gives 0.5, 0.22 gives 1
// and 0.72 gives 0.5.
double SpinKitPumpCurve::transform(double t) const {
    if (t >= 0.0 && t < 0.22) return t * 4.54545454;
    if (t >= 0.22 && t < 0.44) return 1.0 - (t - 0.22) * 4.54545454;
    if (t >= 0.44 && t < 0.5) return 0.0;
    if (t >= 0.5 && t < 0.72) return (t - 0.5) * 2.27272727;
    if (t >= 0.72 && t < 0.94) return 0.5 - (t - 0.72) * 2.27272727;
    return 0.0;
}

SpinKitPumpingHeart::SpinKitPumpingHeart(QColor color, double size, SpinKitDuration duration, QWidget* parent)
    : SpinKitWidget(color, size, duration, 1.0, parent, kOverflow), _controller(makeController(duration)) {
    _controller->repeat();
}

void SpinKitPumpingHeart::paintSpinner(QPainter& painter) {
    static const auto scaleTween = toolkit::curvedTween(1.0, 1.25, std::make_shared<SpinKitPumpCurve>());
    const double scale = scaleTween.evaluate(*_controller);
    painter.translate(20.0, 20.0);
    painter.scale(scale, scale);
    painter.fillPath(heart(), color());
}

}  // namespace app
