/*
 * Draws the icon buttons' glyphs as strokes in a 24-unit square, which the paint handler centres
 * in the padded box and scales to fit, so one set of coordinates serves each icon size. It sets
 * the brush to the icon colour before it picks a glyph, and the drawing helpers take their pen
 * colour from that brush. A change of glyph only repaints: the button's size comes from icon size
 * and padding alone and is fixed at construction.
 */
#include "toolkit/icon_button.h"

#include <QPainter>
#include <QPainterPath>

namespace toolkit {

namespace {

constexpr double kDesign = 24.0;

// A padlock: the body, and the shackle closed over it or swung open to the right.
void drawLock(QPainter& painter, bool closed) {
    QPen pen(painter.brush().color(), 2.0);
    pen.setJoinStyle(Qt::RoundJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(QRectF(5, 10, 14, 11), 2, 2);
    QPainterPath shackle;
    if (closed) {
        shackle.moveTo(8, 10);
        shackle.lineTo(8, 7);
        // From (8, 7), the leftmost point of the circle, the negative sweep runs clockwise over
        // the top to (16, 7).
        shackle.arcTo(QRectF(8, 3, 8, 8), 180, -180);
        shackle.lineTo(16, 10);
    } else {
        // Held by its right leg only, the left one lifted clear of the body.
        shackle.moveTo(16, 10);
        shackle.lineTo(16, 6);
        // Angle 0 is the right end, (16, 6); the arc goes over the top to (8, 6), and the stub
        // stops at y = 7, three units above the body.
        shackle.arcTo(QRectF(8, 2, 8, 8), 0, 180);
        shackle.lineTo(8, 7);
    }
    painter.drawPath(shackle);
    painter.setPen(Qt::NoPen);
    painter.setBrush(pen.color());
    painter.drawEllipse(QPointF(12, 15.5), 1.6, 1.6);
}

void drawCorners(QPainter& painter, bool inward) {
    QPen pen(painter.brush().color(), 2.0);
    pen.setCapStyle(Qt::SquareCap);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    // Each corner: where it points, as two arms meeting at a point.
    const QPointF corners[4] = {{5, 5}, {19, 5}, {19, 19}, {5, 19}};
    for (const QPointF& c : corners) {
        const double sx = c.x() < 12 ? 1 : -1;
        const double sy = c.y() < 12 ? 1 : -1;
        // For corner (5, 5) the outward form has its tip there and arms to (10, 5) and (5, 10);
        // the inward form moves the tip to (10, 10) and turns the arms back to (5, 10) and (10,
        // 5).
        const QPointF tip = inward ? c + QPointF(sx * 5, sy * 5) : c;
        const double armX = inward ? -sx * 5 : sx * 5;
        const double armY = inward ? -sy * 5 : sy * 5;
        painter.drawLine(tip, tip + QPointF(armX, 0));
        painter.drawLine(tip, tip + QPointF(0, armY));
    }
}

}  // namespace

IconButton::IconButton(Glyph glyph, int iconSize, QColor color, int padding, QWidget* parent)
    : QAbstractButton(parent), _glyph(glyph), _iconSize(iconSize), _color(color), _padding(padding) {
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
    setFixedSize(sizeHint());
}

void IconButton::setGlyph(Glyph glyph) {
    if (glyph == _glyph) return;
    _glyph = glyph;
    update();
}

QSize IconButton::sizeHint() const {
    return {_iconSize + 2 * _padding, _iconSize + 2 * _padding};
}

void IconButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(_padding, _padding, -_padding, -_padding);
    const double side = std::min(box.width(), box.height());
    painter.translate(box.center() - QPointF(side / 2, side / 2));
    // Pen widths scale too: at icon size 48 the factor is 2 and a 2-unit stroke is 4 pixels wide.
    painter.scale(side / kDesign, side / kDesign);
    painter.setBrush(_color);
    switch (_glyph) {
        case Glyph::lockOutline:
            drawLock(painter, true);
            break;
        case Glyph::lockOpenOutline:
            drawLock(painter, false);
            break;
        case Glyph::arrowBackIos: {
            QPen pen(_color, 2.2);
            pen.setCapStyle(Qt::RoundCap);
            pen.setJoinStyle(Qt::RoundJoin);
            painter.setPen(pen);
            painter.drawPolyline(QPolygonF{{15.5, 3.5}, {7, 12}, {15.5, 20.5}});
            break;
        }
        case Glyph::fullscreen:
            drawCorners(painter, false);
            break;
        case Glyph::fullscreenExit:
            drawCorners(painter, true);
            break;
    }
}

}  // namespace toolkit
