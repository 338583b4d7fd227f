#pragma once

#include <QColor>
#include <QRectF>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "toolkit/paint_cache.h"

namespace toolkit {

struct SliderTheme;

// Decides where a slider's track lies and paints it.
class SliderTrackShape {
public:
    virtual ~SliderTrackShape() = default;
    virtual QRectF getPreferredRect(const QRectF& parentBox, QPointF offset, const SliderTheme& sliderTheme,
                                    bool isEnabled) const = 0;
    // A bar with rounded ends: the active colour from its start to the thumb, the inactive
    // colour from the thumb to its end.
    void paint(QPainter& painter, const QRectF& track, double thumbX, const SliderTheme& theme) const;
};

// The look of a slider.
struct SliderTheme {
    std::optional<double> trackHeight;
    QColor activeTrackColor;
    QColor inactiveTrackColor;
    QColor thumbColor;
    double thumbRadius = 10.0;
    std::shared_ptr<const SliderTrackShape> trackShape;
};

// The standard track: as wide as the box less room for the thumb at each end, centred.
class RoundedRectSliderTrackShape : public SliderTrackShape {
public:
    QRectF getPreferredRect(const QRectF& parentBox, QPointF offset, const SliderTheme& sliderTheme,
                            bool isEnabled) const override;
};

// A horizontal slider over 0 to 1 with a circular thumb. A press starts a change, each move
// changes the value, the release ends it; a click without moving is a change that starts,
// changes once and ends at the clicked point. The value shown is the one last set by its owner
// or by the user. What it draws is kept in a cache that is drawn anew only when the value, the
// size or the theme changes, so repaints forced by what lies beneath it stay cheap.
class Slider : public QWidget {
    Q_OBJECT
public:
    static constexpr int kPreferredHeight = 48;

    explicit Slider(SliderTheme theme, QWidget* parent = nullptr);

    double value() const { return _value; }
    // Sets the value shown (clamped to 0…1); calls no callback.
    void setValue(double value);

    std::function<void(double)> onChangeStart;
    std::function<void(double)> onChanged;
    std::function<void(double)> onChangeEnd;

    QRectF trackRect() const;
    // How often the slider's look was drawn anew (not counting cheap repaints from the cache).
    int renderCount() const { return _cache.renderCount(); }
    QSize sizeHint() const override { return {200, kPreferredHeight}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    double valueAt(double x) const;

    SliderTheme _theme;
    double _value = 0.0;
    bool _dragging = false;
    PaintCache _cache;
};

}  // namespace toolkit
