#pragma once

#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <chrono>
#include <functional>

namespace toolkit {

// Tells taps, double taps and drags apart on one widget's area (left button only).
//
// - A press and release that did not move past the slop is a tap candidate. It becomes a tap
//   only when no second press follows within `kDoubleTapTimeout` of its release; a second tap so
//   soon is a double tap, and neither of the two is also a tap.
// - A press that moves past the slop is a drag, horizontal or vertical by its first movement
//   (the larger of the two distances), and stays so until the release. Its first update carries
//   the whole movement since the press, so the updates add up to the pointer's travel.
class GestureRecognizer : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kDoubleTapTimeout{300};
    // The distance a press moves before it counts as a drag, in logical pixels.
    static constexpr double kSlop = 3.0;

    explicit GestureRecognizer(QWidget* area);

    std::function<void()> onTap;
    std::function<void()> onDoubleTap;
    std::function<void(QPointF position)> onHorizontalDragStart;
    std::function<void(double delta)> onHorizontalDragUpdate;
    std::function<void()> onHorizontalDragEnd;
    // The area went away or lost the pointer in the middle of a horizontal drag.
    std::function<void()> onHorizontalDragCancel;
    std::function<void(QPointF position)> onVerticalDragStart;
    std::function<void(double delta)> onVerticalDragUpdate;
    std::function<void()> onVerticalDragEnd;

    // The pending tap's wait; a test may fire it early.
    QTimer* tapTimer() { return &_tapTimer; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    enum class Drag { none, horizontal, vertical };

    void press(QPointF position);
    void move(QPointF position);
    void release();
    void cancel();
    // Calls a callback that may destroy the area and this recogniser with it.
    template <typename F, typename... Args>
    void call(const F& callback, Args... args);

    QPointer<QWidget> _area;
    bool _pressed = false;
    QPointF _pressPosition;
    QPointF _lastPosition;
    Drag _drag = Drag::none;
    bool _secondPress = false;
    QTimer _tapTimer;
};

}  // namespace toolkit
