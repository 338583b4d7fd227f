/*
 * Paints an icon by sliding the corners of two quadrilaterals along straight lines between fixed
 * outlines. The controller's listener only schedules a repaint; the progress is read at paint
 * time, so no copy of it can go stale. The controller is not owned: when null or already
 * destroyed, the icon paints as the play triangle.
 */
#include "toolkit/animated_play_pause_icon.h"

#include <QPainter>
#include <QPainterPath>
#include <array>

namespace toolkit {

namespace {

constexpr double kDesignSize = 48.0;

// Each half of the play triangle becomes one bar of the pause sign, corner for corner
// (top left, top right, bottom right, bottom left).
using Corners = std::array<QPointF, 4>;
constexpr Corners kPlayLeft{{{16, 10}, {27, 17}, {27, 31}, {16, 38}}};
// The tip is listed twice to give four corners; halfway, the pair has parted to (37, 17) and (37,
// 31).
constexpr Corners kPlayRight{{{27, 17}, {38, 24}, {38, 24}, {27, 31}}};
constexpr Corners kPauseLeft{{{12, 10}, {20, 10}, {20, 38}, {12, 38}}};
constexpr Corners kPauseRight{{{28, 10}, {36, 10}, {36, 38}, {28, 38}}};

QPolygonF between(const Corners& from, const Corners& to, double t) {
    QPolygonF shape;
    for (std::size_t i = 0; i < from.size(); ++i) shape << from[i] + (to[i] - from[i]) * t;
    return shape;
}

}  // namespace

AnimatedPlayPauseIcon::AnimatedPlayPauseIcon(AnimationController* progress, int size, QColor color, QWidget* parent)
    : QWidget(parent), _progress(progress), _size(size), _color(color) {
    setFixedSize(size, size);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    if (progress) _listener = progress->addListener([this] { update(); });
}

AnimatedPlayPauseIcon::~AnimatedPlayPauseIcon() {
    // A surviving controller would otherwise keep a callback holding a dangling this.
    if (_progress) _progress->removeListener(_listener);
}

std::array<QPolygonF, 2> AnimatedPlayPauseIcon::shapesAt(double progress) {
    const double t = std::clamp(progress, 0.0, 1.0);
    return {between(kPlayLeft, kPauseLeft, t), between(kPlayRight, kPauseRight, t)};
}

void AnimatedPlayPauseIcon::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // At size 24 the factor is 0.5, so design point (16, 10) lands at (8, 5).
    painter.scale(width() / kDesignSize, height() / kDesignSize);
    painter.setPen(Qt::NoPen);
    painter.setBrush(_color);
    for (const QPolygonF& shape : shapesAt(_progress ? _progress->value() : 0.0)) painter.drawPolygon(shape);
}

}  // namespace toolkit
