#pragma once

#include <QPointer>
#include <QPolygonF>
#include <QWidget>
#include <array>

#include "toolkit/animation_controller.h"

namespace toolkit {

// A play triangle that morphs into a pause sign as `progress` runs from 0 to 1. Drawn from a
// 48 x 48 design at `size` logical pixels; repaints on each change of the progress only.
class AnimatedPlayPauseIcon : public QWidget {
    Q_OBJECT
public:
    AnimatedPlayPauseIcon(AnimationController* progress, int size, QColor color, QWidget* parent = nullptr);
    ~AnimatedPlayPauseIcon() override;

    QSize sizeHint() const override { return {_size, _size}; }
    // The two shapes of the design at a progress, in design units (48 x 48).
    static std::array<QPolygonF, 2> shapesAt(double progress);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPointer<AnimationController> _progress;
    AnimationController::ListenerId _listener = 0;
    int _size;
    QColor _color;
};

}  // namespace toolkit
