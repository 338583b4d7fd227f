#pragma once

// The player page on the real engine, as the study-mode measurements drive it: the page in its
// window with the store on a file of its own, the video open, and what they read back: each paint
// of the video view (when, which frame, and mpv's A/V difference at that moment), the value the
// engine reports, the engine's figures, and the calls the page makes to the engine.
#include <qcoro/qcorotask.h>

#include <QObject>
#include <QString>
#include <QTemporaryDir>
#include <QVariant>
#include <memory>
#include <vector>

#include "video_engine_core.h"

namespace tessa {
class PluginRegistrar;
class Texture;
}  // namespace tessa
namespace toolkit {
class Navigator;
class TextureView;
}  // namespace toolkit
namespace app::detail {
class VideoPlayerPageState;
}

namespace study_modes {

// Milliseconds since the program started.
double now();

// One paint of the video view: when, the frame it showed, and the A/V difference the engine's
// active core had reported by then (seconds; NaN when none).
struct Paint {
    double at;
    int frame;
    double avsync;
};

// A call of the page to the engine, as it reached the plug-in, and when its reply came back.
struct EngineCall {
    QString method;
    QVariantMap arguments;
    double at;
    double repliedAt = -1;
};

// The newest value the engine sent on its event stream.
struct EngineValue {
    qint64 seq = -1;
    qint64 position = 0;  // microseconds
    bool playing = false;
    double at = 0;  // when it arrived
};

class PageRig : public QObject {
public:
    PageRig();
    ~PageRig() override;

    // Opens `path` through the controller, as the page's import would, and waits for the first
    // frames painted; then pauses. False when the video did not open.
    bool open(const QString& path);

    app::detail::VideoPlayerPageState* page() const { return _page; }
    const std::vector<Paint>& paints() const { return _paints; }
    const std::vector<EngineCall>& calls() const { return _calls; }
    const EngineValue& value() const { return _value; }
    // How often the engine has said it went from playing to paused, whoever paused it.
    int pausesSeen() const { return _pausesSeen; }
    host::VideoEngineFigures figures() const;

    // Handles events until the picture holds still: no paint for `quietMs` (the video paints at
    // least once per frame interval while it plays). False when it still moves at `timeoutMs`.
    bool waitUntilStill(int quietMs, int timeoutMs);
    // The frame painted last; -1 before any.
    int lastFrame() const { return _paints.empty() ? -1 : _paints.back().frame; }

    // Runs `task` to its end, handling events meanwhile. False when it is still running at
    // `timeoutMs`.
    static bool finish(QCoro::Task<> task, int timeoutMs);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void watchEngineCalls();

    QTemporaryDir _folder;
    tessa::PluginRegistrar* _registrar = nullptr;
    toolkit::Navigator* _window = nullptr;
    app::detail::VideoPlayerPageState* _page = nullptr;
    toolkit::TextureView* _view = nullptr;
    std::shared_ptr<tessa::Texture> _texture;
    host::ReadVideoEngineFigures _readFigures = nullptr;
    void* _engineLibrary = nullptr;
    std::vector<Paint> _paints;
    std::vector<EngineCall> _calls;
    EngineValue _value;
    int _pausesSeen = 0;
};

}  // namespace study_modes
