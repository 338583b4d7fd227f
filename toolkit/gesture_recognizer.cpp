#include "toolkit/gesture_recognizer.h"

#include <QMouseEvent>
#include <cmath>

namespace toolkit {

GestureRecognizer::GestureRecognizer(QWidget* area) : QObject(area), _area(area) {
    _tapTimer.setSingleShot(true);
    _tapTimer.setInterval(kDoubleTapTimeout);
    connect(&_tapTimer, &QTimer::timeout, this, [this] {
        // No second tap came: the first one was a tap after all.
        call(onTap);
    });
    area->installEventFilter(this);
}

bool GestureRecognizer::eventFilter(QObject* watched, QEvent* event) {
    if (watched != _area) return false;
    switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick: {
            // Qt may deliver the second press of a quick pair as a double-click event, alone or
            // after the press itself; to us it is simply the next press, counted once.
            auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() != Qt::LeftButton) return false;
            if (event->type() == QEvent::MouseButtonDblClick && _pressed) return true;
            press(mouse->position());
            return true;
        }
        case QEvent::MouseMove: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            if (!_pressed) return false;
            move(mouse->position());
            return true;
        }
        case QEvent::MouseButtonRelease: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() != Qt::LeftButton || !_pressed) return false;
            move(mouse->position());
            if (_pressed) release();
            return true;
        }
        case QEvent::Hide:
        case QEvent::UngrabMouse:
            cancel();
            return false;
        default:
            return false;
    }
}

template <typename F, typename... Args>
void GestureRecognizer::call(const F& callback, Args... args) {
    if (callback) callback(args...);
}

void GestureRecognizer::press(QPointF position) {
    // A press while a tap waits for its partner may be the second half of a double tap.
    _secondPress = _tapTimer.isActive();
    _tapTimer.stop();
    _pressed = true;
    _pressPosition = position;
    _lastPosition = position;
    _drag = Drag::none;
}

void GestureRecognizer::move(QPointF position) {
    const QPointer<GestureRecognizer> self = this;
    if (_drag == Drag::none) {
        const QPointF travel = position - _pressPosition;
        if (std::hypot(travel.x(), travel.y()) <= kSlop) return;
        // The first movement decides the axis for the whole drag. A drag is never a tap.
        _drag = std::abs(travel.x()) >= std::abs(travel.y()) ? Drag::horizontal : Drag::vertical;
        _lastPosition = _pressPosition;
        if (std::exchange(_secondPress, false)) {
            // The second press became a drag: the first one was a tap after all.
            call(onTap);
            if (!self || !_pressed) return;
        }
        if (_drag == Drag::horizontal)
            call(onHorizontalDragStart, _pressPosition);
        else
            call(onVerticalDragStart, _pressPosition);
        if (!self) return;
    }
    const QPointF delta = position - _lastPosition;
    _lastPosition = position;
    if (_drag == Drag::horizontal && delta.x() != 0.0)
        call(onHorizontalDragUpdate, delta.x());
    else if (_drag == Drag::vertical && delta.y() != 0.0)
        call(onVerticalDragUpdate, delta.y());
}

void GestureRecognizer::release() {
    _pressed = false;
    const Drag drag = std::exchange(_drag, Drag::none);
    if (drag == Drag::horizontal) return call(onHorizontalDragEnd);
    if (drag == Drag::vertical) return call(onVerticalDragEnd);
    if (std::exchange(_secondPress, false)) {
        // The second tap within the wait: a double tap, and the first is no tap.
        return call(onDoubleTap);
    }
    _tapTimer.start();
}

void GestureRecognizer::cancel() {
    // The area went away or lost the pointer mid-gesture: the gesture is dropped, not finished.
    if (!_pressed) return;
    _pressed = false;
    _secondPress = false;
    if (std::exchange(_drag, Drag::none) == Drag::horizontal) call(onHorizontalDragCancel);
}

}  // namespace toolkit
