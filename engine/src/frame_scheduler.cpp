#include "tessa/engine/frame_scheduler.h"

#include <QCoreApplication>
#include <QEvent>
#include <QMetaObject>

namespace tessa {

FrameScheduler& FrameScheduler::instance() {
    static FrameScheduler* scheduler = new FrameScheduler();  // lives until the process ends
    return *scheduler;
}

void FrameScheduler::attach(QWidget* window) {
    if (_window) _window->removeEventFilter(this);
    _window = window;
    if (_window) _window->installEventFilter(this);
}

void FrameScheduler::addPostFrameCallback(std::function<void()> callback) {
    _postFrame.push_back(std::move(callback));
    if (!_producing) scheduleFrame();
}

void FrameScheduler::scheduleFrame() {
    if (_window && _window->isVisible()) {
        // A frame without repainting anything: the window paints only what is already dirty
        // (the video is not drawn again), and the callbacks run after it.
        if (!_frameRequested) {
            _frameRequested = true;
            QCoreApplication::postEvent(_window, new QEvent(QEvent::UpdateRequest), Qt::LowEventPriority);
        }
        return;
    }
    // No visible window produces frames: treat the next turn of the event loop as the frame.
    QMetaObject::invokeMethod(
        this, [this]() { runPostFrameCallbacks(); }, Qt::QueuedConnection);
}

bool FrameScheduler::eventFilter(QObject* watched, QEvent* event) {
    // A window paints all its dirty widgets while handling UpdateRequest: that is one frame.
    if (watched == _window && event->type() == QEvent::UpdateRequest && !_producing) {
        _frameRequested = false;
        // Deliver the event ourselves (the guard lets it through this filter) so that the
        // callbacks run right after the paint.
        _producing = true;
        QCoreApplication::sendEvent(watched, event);
        _producing = false;
        runPostFrameCallbacks();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

void FrameScheduler::runPostFrameCallbacks() {
    if (_producing) return;
    auto callbacks = std::move(_postFrame);
    _postFrame.clear();
    for (auto& callback : callbacks) callback();
}

}  // namespace tessa
