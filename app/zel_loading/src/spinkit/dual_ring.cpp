#include "zel_loading/src/spinkit/dual_ring.h"

#include <QPainter>
#include <numbers>

namespace app {

namespace {

// Two open quarter arcs of the inscribed ellipse, from 0 to π/2 and from π to 3π/2, clockwise.
class DualRingPainter {
public:
    DualRingPainter(double lineWidth, QColor color) : _paint(color, lineWidth, Qt::SolidLine, Qt::FlatCap) {}

    void paint(QPainter& painter, QSizeF size) const {
        painter.setPen(_paint);
        painter.setBrush(Qt::NoBrush);
        const QRectF rect(QPointF(0, 0), size);
        // Qt counts angles counter-clockwise in sixteenths of a degree.
        painter.drawArc(rect, 0, -90 * 16);
        painter.drawArc(rect, -180 * 16, -90 * 16);
    }

private:
    QPen _paint;
};

}  // namespace

SpinKitDualRing::SpinKitDualRing(QColor color, double size, double lineWidth, SpinKitDuration duration, QWidget* parent)
    // Half the stroke lies outside the inscribed ellipse.
    : SpinKitWidget(color, size, duration, 1.0, parent, lineWidth / 2.0),
      _lineWidth(lineWidth),
      _controller(makeController(duration)) {
    _controller->repeat();
}

void SpinKitDualRing::paintSpinner(QPainter& painter) {
    painter.translate(20.0, 20.0);
    spinkit::rotateRadians(painter, _controller->value() * 2.0 * std::numbers::pi);
    painter.translate(-20.0, -20.0);
    DualRingPainter(_lineWidth, color()).paint(painter, QSizeF(40.0, 40.0));
}

}  // namespace app
