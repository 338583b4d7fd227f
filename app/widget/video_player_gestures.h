#pragma once

#include <toolkit/view.h>

#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <chrono>
#include <functional>
#include <vector>

#include "widget/percentage_widget.h"

namespace toolkit {
class GestureRecognizer;
}

namespace app {

namespace detail {
class VideoPlayerGesturesState;
}

// The video area once a video is open: its children stacked (the first at the bottom) with the
// seek bubble on top, and the gestures on the area: a tap shows or hides the controls, a double
// tap plays or pauses, a horizontal drag seeks.
class VideoPlayerGestures : public QWidget {
    Q_OBJECT
public:
    VideoPlayerGestures(std::vector<toolkit::ViewPtr> children, std::function<void(bool)> visibilityCallback,
                        QWidget* parent = nullptr);

    std::vector<toolkit::ViewPtr> children;
    std::function<void(bool)> visibilityCallback;

    // Draws the current children anew; a child handed again (the same view) keeps its widget.
    void rebuild();
    detail::VideoPlayerGesturesState* state() const { return _state; }

private:
    detail::VideoPlayerGesturesState* _state;
};

namespace detail {

// The gesture layer's state.
class VideoPlayerGesturesState : public QWidget {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kHideDelay{3000};

    explicit VideoPlayerGesturesState(VideoPlayerGestures* widget);
    ~VideoPlayerGesturesState() override;

    bool _isVisible = true;
    QPointer<QTimer> _hideTimer;
    double _panWidth = 0.0;
    double _movePan = 0.0;
    bool _isPanning = false;
    std::chrono::microseconds _panStartPosition{0};
    QPointer<PercentageWidget> _percentageWidget;

    void build();

    void _onTap();
    void _onDoubleTap();
    void _onHorizontalDragStart();
    void _onHorizontalDragUpdate(double delta);
    void _onHorizontalDragEnd();
    // The drag was broken off (the layer hidden or the pointer taken away): no seek.
    void onHorizontalDragCancel();
    void _onVerticalDragStart() {}
    void _onVerticalDragUpdate(double) {}
    void _onVerticalDragEnd() {}
    void _setupTimer();
    void _resetPan();
    double _getSeekValue() const;

    toolkit::GestureRecognizer* recognizer() const { return _recognizer; }
    // The live widget of each child, in stacking order.
    std::vector<QWidget*> childWidgets() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QPointer<VideoPlayerGestures> _widget;
    toolkit::GestureRecognizer* _recognizer;
    struct Placed {
        toolkit::ViewPtr view;  // held, so that its identity cannot pass to a newer view
        QPointer<QWidget> widget;
    };
    std::vector<Placed> _placed;
};

}  // namespace detail
}  // namespace app
