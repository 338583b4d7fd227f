/*
 * Turns pointer positions into values and values into thumb positions through the same track
 * rectangle, so the thumb lands under the pointer. A changed value invalidates the cached picture
 * and schedules a repaint, which draws track and thumb again. The mouse handlers store a new value
 * before they call onChanged, so a callback that reads value() sees the new one.
 */
#include "toolkit/slider.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <algorithm>

namespace toolkit {

void SliderTrackShape::paint(QPainter& painter, const QRectF& track, double thumbX, const SliderTheme& theme) const {
    const double radius = track.height() / 2;
    painter.setPen(Qt::NoPen);
    QPainterPath whole;
    whole.addRoundedRect(track, radius, radius);
    const double split = std::clamp(thumbX, track.left(), track.right());
    painter.save();
    // Both parts fill the same rounded path under different clips, so only the outer ends are
    // round and the colours meet in a straight edge at the thumb.
    painter.setClipRect(QRectF(track.left(), track.top(), split - track.left(), track.height()));
    painter.fillPath(whole, theme.activeTrackColor);
    painter.setClipRect(QRectF(split, track.top(), track.right() - split, track.height()));
    painter.fillPath(whole, theme.inactiveTrackColor);
    painter.restore();
}

QRectF RoundedRectSliderTrackShape::getPreferredRect(const QRectF& parentBox, QPointF offset,
                                                     const SliderTheme& sliderTheme, bool) const {
    // The theme must carry a track height: value() throws std::bad_optional_access when there is
    // none.
    const double h = sliderTheme.trackHeight.value();
    const double margin = sliderTheme.thumbRadius;
    // With a 200 by 48 box, thumb radius 10 and track height 4, the track starts at (10, 22) and
    // is 180 wide, so the thumb stays inside the box at both ends.
    return {offset.x() + margin, offset.y() + (parentBox.height() - h) / 2,
            std::max(0.0, parentBox.width() - 2 * margin), h};
}

Slider::Slider(SliderTheme theme, QWidget* parent) : QWidget(parent), _theme(std::move(theme)) {
    if (!_theme.trackShape) _theme.trackShape = std::make_shared<RoundedRectSliderTrackShape>();
    setMinimumHeight(kPreferredHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
}

void Slider::setValue(double value) {
    value = std::clamp(value, 0.0, 1.0);
    if (value == _value) return;
    _value = value;
    _cache.invalidate();
    update();
}

QRectF Slider::trackRect() const {
    return _theme.trackShape->getPreferredRect(QRectF(QPointF(0, 0), QSizeF(size())), {0, 0}, _theme, isEnabled());
}

double Slider::valueAt(double x) const {
    const QRectF track = trackRect();
    // Avoids dividing by zero when the widget is no wider than the thumb. Otherwise, on a track
    // from 10 to 190, x = 55 gives 45 / 180 = 0.25.
    if (track.width() <= 0) return 0.0;
    return std::clamp((x - track.left()) / track.width(), 0.0, 1.0);
}

void Slider::paintEvent(QPaintEvent*) {
    _cache.paint(this, [this](QPainter& painter) {
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF track = trackRect();
        const double thumbX = track.left() + _value * track.width();
        _theme.trackShape->paint(painter, track, thumbX, _theme);
        painter.setBrush(_theme.thumbColor);
        painter.drawEllipse(QPointF(thumbX, track.center().y()), _theme.thumbRadius, _theme.thumbRadius);
    });
}

void Slider::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    // A callback may delete the slider; the guarded pointer then turns null and no member is
    // touched afterwards.
    const QPointer<Slider> self = this;
    _dragging = true;
    const double v = valueAt(event->position().x());
    if (onChangeStart) onChangeStart(v);
    if (!self) return;
    setValue(v);
    if (onChanged) onChanged(v);
}

void Slider::mouseMoveEvent(QMouseEvent* event) {
    if (!_dragging) return;
    const double v = valueAt(event->position().x());
    // Dragging on past either end keeps giving the clamped value, so onChanged is not called
    // again.
    if (v == _value) return;
    setValue(v);
    if (onChanged) onChanged(v);
}

void Slider::mouseReleaseEvent(QMouseEvent* event) {
    if (!_dragging || event->button() != Qt::LeftButton) return QWidget::mouseReleaseEvent(event);
    const QPointer<Slider> self = this;
    const double v = valueAt(event->position().x());
    if (v != _value) {
        setValue(v);
        if (onChanged) onChanged(v);
        if (!self) return;
    }
    // Cleared before the last callback, after which no member is used, so onChangeEnd may delete
    // the slider.
    _dragging = false;
    if (onChangeEnd) onChangeEnd(v);
}

}  // namespace toolkit
