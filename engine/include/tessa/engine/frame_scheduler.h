#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>
#include <vector>

#include "tessa/engine/export.h"

namespace tessa {

// Tells whether the window is producing a frame (laying out and painting) and runs
// callbacks right after the frame in progress.
class TESSA_ENGINE_EXPORT FrameScheduler : public QObject {
    Q_OBJECT
public:
    static FrameScheduler& instance();

    // Watches the paints of this top-level window.
    void attach(QWidget* window);

    bool isProducingFrame() const { return _producing; }

    // Runs the callback right after the next frame ends (asking for one if none is due).
    void addPostFrameCallback(std::function<void()> callback);
    // Asks for a frame that repaints only what is dirty already.
    void scheduleFrame();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    FrameScheduler() = default;
    void runPostFrameCallbacks();

    QPointer<QWidget> _window;
    bool _producing = false;
    bool _frameRequested = false;  // an update request of ours is on its way
    std::vector<std::function<void()>> _postFrame;
};

}  // namespace tessa
