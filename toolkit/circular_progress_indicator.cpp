/*
 * Draws a turning arc whose angle and length both come from one looping animation running from 0
 * to 1. Showing the widget starts the loop, hiding it stops it, and each new value asks for a
 * repaint.
 */
#include "toolkit/circular_progress_indicator.h"

#include <QPainter>
#include <QPainterPath>
#include <cmath>

namespace toolkit {

namespace {
constexpr double kStrokeWidth = 4.0;
constexpr int kCycleMs = 1333 * 2;
}  // namespace

CircularProgressIndicator::CircularProgressIndicator(QColor color, QWidget* parent) : QWidget(parent), _color(color) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    _rotation.setStartValue(0.0);
    _rotation.setEndValue(1.0);
    _rotation.setDuration(kCycleMs);
    _rotation.setLoopCount(-1);
    connect(&_rotation, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
}

void CircularProgressIndicator::showEvent(QShowEvent*) {
    _rotation.start();
}
void CircularProgressIndicator::hideEvent(QHideEvent*) {
    _rotation.stop();
}

void CircularProgressIndicator::paintEvent(QPaintEvent*) {
    // The sweep is 20° at t = 0, 270° at t = 0.5 and 20° again at t = 1. With two whole turns per
    // cycle, the loop restarts without a jump.
    const double t = _rotation.currentValue().toDouble();
    // The arc grows and shrinks while the whole turns.
    const double sweep = 20.0 + 250.0 * (0.5 - 0.5 * std::cos(t * 2 * M_PI));
    const double start = -360.0 * t * 2;
    // Half the pen lies outside the box, so a 36 pixel widget gets a 32 pixel box.
    const double side = std::min(width(), height()) - kStrokeWidth;
    const QRectF box((width() - side) / 2, (height() - side) / 2, side, side);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(_color, kStrokeWidth, Qt::SolidLine, Qt::FlatCap));
    // Qt takes sixteenths of a degree and counts counterclockwise, hence the factor and the
    // negative sweep.
    painter.drawArc(box, int(start * 16), int(-sweep * 16));
}

}  // namespace toolkit
