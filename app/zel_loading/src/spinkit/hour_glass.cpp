/*
 * Two filled sectors turn about the centre of the box, with the angle taken from one repeating
 * driver through an ease-out curve.
 */
#include "zel_loading/src/spinkit/hour_glass.h"

#include <QPainter>
#include <numbers>

#include "toolkit/tween.h"

namespace app {

namespace {

// The dual ring's two quarter arcs, each closed through the centre and filled.
class HourGlassPainter {
public:
    explicit HourGlassPainter(QColor color) : _paint(color) {}

    void paint(QPainter& painter, QSizeF size) const {
        painter.setPen(Qt::NoPen);
        painter.setBrush(_paint);
        const QRectF rect(QPointF(0, 0), size);
        // Qt measures angles in sixteenths of a degree, counter-clockwise from three o'clock, so a
        // negative span runs clockwise: this sector is the lower right one and the next the upper
        // left.
        painter.drawPie(rect, 0, -90 * 16);
        painter.drawPie(rect, -180 * 16, -90 * 16);
    }

private:
    QColor _paint;
};

}  // namespace

SpinKitHourGlass::SpinKitHourGlass(QColor color, double size, SpinKitDuration duration, QWidget* parent)
    : SpinKitWidget(color, size, duration, 1.0, parent), _controller(makeController(duration)) {
    _controller->repeat();
}

void SpinKitHourGlass::paintSpinner(QPainter& painter) {
    // In units of π: 8 makes four full turns a cycle. A whole number of turns ends where it began,
    // so the restart shows no jump in angle.
    static const auto turns = toolkit::curvedTween(0.0, 8.0, toolkit::Curves::easeOut());
    painter.translate(20.0, 20.0);
    spinkit::rotateRadians(painter, turns.evaluate(*_controller) * std::numbers::pi);
    painter.translate(-20.0, -20.0);
    HourGlassPainter(color()).paint(painter, QSizeF(40.0, 40.0));
}

}  // namespace app
