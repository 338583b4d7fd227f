#include "video_engine_instance.h"

#include <mpv/client.h>
#include <mpv/render.h>
#include <tessa/channels/video_engine.h>
#include <tessa/engine/event_stream.h>

#include <QCoreApplication>
#include <QFileInfo>
#include <QImage>
#include <QMetaObject>
#include <QMutex>
#include <QThreadPool>
#include <algorithm>
#include <atomic>
#include <cmath>

#include "mpv_options.h"
#include "video_engine_plugin.h"

namespace contract = tessa::channels::video_engine;

namespace host {

namespace {

// One reply_userdata value per observed property; requests count up from 1000.
enum Property : quint64 { kTimePos = 1, kPause, kDuration, kEofReached, kVideoParams };

// While playing, the position is reported at most this often (the engine re-reads it
// every frame; subscribers only need whole seconds).
constexpr qint64 kReportIntervalMs = 100;

// Once playback has gone this far past the standby's target, the learner has moved on: the
// standby core is released.
constexpr qint64 kStandbyReach = 30'000'000;
// Long enough to pass between the seeks of a drag or of scripted seeking, short against the
// wait of a repeat (the cue's length and 300 ms).
constexpr int kStandbyDelayMs = 150;

constexpr Property kProperties[] = {kTimePos, kPause, kDuration, kEofReached, kVideoParams};

// What the library holds, for the figures below.
std::atomic<int> liveCores{0};
std::atomic<int> readyStandbys{0};
std::atomic<qint64> swaps{0};

void onWakeup(void* context) {
    QMetaObject::invokeMethod(static_cast<VideoEngineInstance*>(context), &VideoEngineInstance::drainEvents,
                              Qt::QueuedConnection);
}

void onRenderUpdate(void* context) {
    QMetaObject::invokeMethod(static_cast<VideoEngineInstance*>(context), &VideoEngineInstance::renderFrame,
                              Qt::QueuedConnection);
}

// A core with the engine's options, or null with the reason in `error`. Blocks for a while:
// never on the UI thread.
mpv_handle* makeCore(bool standby, QString* error) {
    mpv_handle* core = mpv_create();
    if (!core) {
        *error = QStringLiteral("mpv_create failed");
        return nullptr;
    }
    mpv::setEngineOptions(core);
    if (standby) mpv_set_option_string(core, "mute", "yes");  // only the active core is ever heard
    ++liveCores;
    if (mpv_initialize(core) < 0) {
        *error = QStringLiteral("mpv_initialize failed");
        mpv_terminate_destroy(core);
        --liveCores;
        return nullptr;
    }
    return core;
}

mpv_render_context* makeRenderContext(mpv_handle* core) {
    mpv_render_param params[] = {{MPV_RENDER_PARAM_API_TYPE, const_cast<char*>(MPV_RENDER_API_TYPE_SW)},
                                 {MPV_RENDER_PARAM_INVALID, nullptr}};
    mpv_render_context* render = nullptr;
    if (mpv_render_context_create(&render, core, params) < 0) return nullptr;
    return render;
}

// Freeing the render context and terminating the core wait for mpv's threads: on a pool thread.
void destroyInBackground(mpv_render_context* render, mpv_handle* core) {
    if (!core) return;
    QThreadPool::globalInstance()->start([render, core] {
        if (render) mpv_render_context_free(render);
        mpv_terminate_destroy(core);
        --liveCores;
    });
}

// Detaches a core from its instance: nothing of it calls back any more.
void detach(mpv_handle* core, mpv_render_context* render) {
    for (quint64 property : kProperties) mpv_unobserve_property(core, property);
    mpv_set_wakeup_callback(core, nullptr, nullptr);
    if (render) mpv_render_context_set_update_callback(render, nullptr, nullptr);
}

void attach(VideoEngineInstance* instance, mpv_handle* core, mpv_render_context* render) {
    mpv_observe_property(core, kTimePos, "time-pos", MPV_FORMAT_DOUBLE);
    mpv_observe_property(core, kPause, "pause", MPV_FORMAT_FLAG);
    mpv_observe_property(core, kDuration, "duration", MPV_FORMAT_DOUBLE);
    mpv_observe_property(core, kEofReached, "eof-reached", MPV_FORMAT_FLAG);
    mpv_observe_property(core, kVideoParams, "video-params", MPV_FORMAT_NODE);
    mpv_set_wakeup_callback(core, onWakeup, instance);
    if (render) mpv_render_context_set_update_callback(render, onRenderUpdate, instance);
}

QByteArray secondsText(qint64 microseconds) {
    return QByteArray::number(double(microseconds) / 1e6, 'f', 6);
}

}  // namespace

// A standby core made on a pool thread, on its way to the instance. Destroyed in the background
// when nobody takes it (the instance was released meanwhile, or no longer needs it).
struct VideoEngineInstance::MadeCore {
    mpv_handle* core = nullptr;
    mpv_render_context* render = nullptr;
    ~MadeCore() { destroyInBackground(render, core); }
};

// The way back from the pool thread: the instance is cleared on release, under the lock, so that
// nothing is ever sent to an instance that is gone.
struct VideoEngineInstance::Handoff {
    QMutex mutex;
    VideoEngineInstance* instance = nullptr;
};

VideoEngineInstance::VideoEngineInstance(qint64 playerId, QString path, std::shared_ptr<tessa::Texture> texture)
    : _playerId(playerId), _path(std::move(path)), _texture(std::move(texture)), _handoff(std::make_shared<Handoff>()) {
    _handoff->instance = this;
    _standbyDelay.setParent(this);  // moves to the engine's thread with the instance
    _standbyDelay.setSingleShot(true);
    _standbyDelay.setInterval(kStandbyDelayMs);
    connect(&_standbyDelay, &QTimer::timeout, this, [this] {
        if (_core && _seeks.empty() && _positionReads.empty() && !_atEnd) aimStandby(_lastSeekTarget);
    });
}

VideoEngineInstance::~VideoEngineInstance() {
    release();
}

void VideoEngineInstance::start(const tessa::MethodResult& result, qint64 textureId) {
    QString error;
    _core = makeCore(false, &error);
    if (!_core) {
        result.error(QStringLiteral("engine"), error);
        return;
    }
    _render = makeRenderContext(_core);
    attach(this, _core, _render);
    if (!_render) {
        result.error(QStringLiteral("engine"), QStringLiteral("mpv_render_context_create failed"));
        return;
    }
    connect(_texture.get(), &tessa::Texture::displaySizeChanged, this, &VideoEngineInstance::render);
    _sinceLastReport.start();
    result.success(QVariantMap{{contract::key::kPlayerId, _playerId}, {contract::key::kTextureId, textureId}});
}

void VideoEngineInstance::initialize(const tessa::MethodResult& result) {
    if (_initialized) {
        result.success(currentValue());
        return;
    }
    if (_initializing) {
        result.error(QStringLiteral("busy"), QStringLiteral("already initialising"));
        return;
    }
    if (!_core || !_render) {
        result.error(QStringLiteral("engine"), QStringLiteral("no engine"));
        return;
    }
    const QFileInfo file(_path);
    if (!file.exists() || !file.isFile()) {
        result.error(QStringLiteral("not-found"), QStringLiteral("no such file: ") + _path);
        return;
    }
    if (file.size() == 0) {
        result.error(QStringLiteral("not-a-video"), QStringLiteral("empty file: ") + _path);
        return;
    }
    _initializing = result;
    // An absolute path can never be read as a URL or an option.
    const QByteArray path = file.absoluteFilePath().toUtf8();
    commandAsync({"loadfile", path.constData(), "replace"});
}

void VideoEngineInstance::value(const tessa::MethodResult& result) {
    result.success(currentValue());
}

void VideoEngineInstance::play(const tessa::MethodResult& result) {
    if (!_initialized) {
        result.success(currentValue());
        return;
    }
    if (!_parked.empty()) {  // the standby plays once it lands; the held core stays still
        _parkedPlaying = true;
        if (!_playing) {
            _playing = true;
            sendValue();
        }
        result.success(currentValue());
        return;
    }
    if (_atEnd || _position >= _duration) {
        // From the end, playback starts again at zero.
        _standbyDelay.stop();
        if (_standby.target != 0) dropStandby();
        _restartRequest = commandAsync({"seek", "0", "absolute+exact"});
        _atEnd = false;
        _position = 0;
    }
    _pauseChanges.emplace(setPauseAsync(false), PauseChange{false, result});
}

void VideoEngineInstance::pause(const tessa::MethodResult& result) {
    if (!_initialized) {
        result.success(currentValue());
        return;
    }
    _parkedPlaying = false;
    _pauseChanges.emplace(setPauseAsync(true), PauseChange{true, result});
}

void VideoEngineInstance::seekTo(qint64 position, const tessa::MethodResult& result) {
    if (!_initialized) {  // ignored before initialisation
        result.success(currentValue());
        return;
    }
    const qint64 target = std::clamp<qint64>(position, 0, _duration);
    _standbyDelay.stop();
    // What the standby did meanwhile counts: it may have become ready, or fallen out.
    drainEvents();
    if (_standby.ready && _standby.target == target && !_standby.atEnd && _parked.empty()) {
        swapCores({result}, playingAsAsked());
        return;
    }
    // On its way there: it lands sooner than a seek of the active core that starts only now.
    const bool onItsWay = _standby.making || (_standby.core && _standby.heading == target);
    if (_standby.target == target && !_standby.atEnd && onItsWay) {
        parkSeek(target, result);
        return;
    }
    // Playback goes elsewhere: the standby no longer waits where it is needed.
    if (target != _standby.target) dropStandby();
    // Seeks that waited for the standby end with this one.
    if (!_parked.empty()) {
        std::vector<tessa::MethodResult> parked = std::exchange(_parked, {});
        setFlagAsync(_core, "mute", false);
        if (_parkedPlaying) setPauseAsync(false);
        parked.push_back(result);
        seekActive(target, std::move(parked));
        return;
    }
    if (target == _duration && _atEnd) {  // already there; mpv would not restart
        _position = _duration;
        result.success(currentValue());
        return;
    }
    seekActive(target, {result});
}

void VideoEngineInstance::seekActive(qint64 target, std::vector<tessa::MethodResult> results) {
    const QByteArray seconds = secondsText(target);
    const quint64 request = commandAsync({"seek", seconds.constData(), "absolute+exact"});
    _atEnd = false;
    _lastSeekTarget = target;
    for (auto& result : results) _seeks.push_back(PendingSeek{request, false, std::move(result)});
}

void VideoEngineInstance::release() {
    {
        // Nothing made on a pool thread reaches this instance any more.
        QMutexLocker lock(&_handoff->mutex);
        _handoff->instance = nullptr;
    }
    _standbyDelay.stop();
    releaseStandby();
    if (!_core) return;
    detach(_core, _render);
    disconnect(_texture.get(), nullptr, this, nullptr);

    const auto released = QStringLiteral("released");
    if (_initializing) failInitialize(QStringLiteral("released before it was initialised"));
    for (auto& seek : _seeks) seek.result.error(released, QStringLiteral("released during a seek"));
    _seeks.clear();
    for (auto& r : std::exchange(_parked, {})) r.error(released, QStringLiteral("released during a seek"));
    for (auto& [id, list] : _positionReads)
        for (auto& r : list) r.error(released, QStringLiteral("released during a seek"));
    _positionReads.clear();
    // A pause is what a release amounts to; a play cannot happen any more.
    for (auto& [id, change] : _pauseChanges) {
        if (change.pause)
            change.result.success(currentValue());
        else
            change.result.error(released, QStringLiteral("released before playback started"));
    }
    _pauseChanges.clear();

    destroyInBackground(_render, _core);
    _render = nullptr;
    _core = nullptr;
    // The texture is a UI-thread object: its last reference must go there.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [texture = std::move(_texture)] {}, Qt::QueuedConnection);
}

void VideoEngineInstance::drainEvents() {
    while (_core) {
        mpv_event* event = mpv_wait_event(_core, 0);
        if (event->event_id == MPV_EVENT_NONE) break;
        handleEvent(*event);
    }
    while (_standby.core && !_standby.broken) {
        mpv_event* event = mpv_wait_event(_standby.core, 0);
        if (event->event_id == MPV_EVENT_NONE) break;
        handleStandbyEvent(*event);
    }
    // Not while its events were read: they live in the core.
    if (_standby.broken) releaseStandby();
    settleParkedSeeks();
}

void VideoEngineInstance::handleEvent(const mpv_event& event) {
    switch (event.event_id) {
        case MPV_EVENT_PROPERTY_CHANGE: {
            const auto* property = static_cast<const mpv_event_property*>(event.data);
            handlePropertyChange(event.reply_userdata, property->data, property->format);
            break;
        }
        case MPV_EVENT_GET_PROPERTY_REPLY: {
            const auto* property = static_cast<const mpv_event_property*>(event.data);
            handleReply(event.reply_userdata, event.error, property->data, property->format);
            break;
        }
        case MPV_EVENT_COMMAND_REPLY:
        case MPV_EVENT_SET_PROPERTY_REPLY:
            handleReply(event.reply_userdata, event.error, nullptr, MPV_FORMAT_NONE);
            break;
        case MPV_EVENT_FILE_LOADED:
            _fileLoaded = true;
            break;
        case MPV_EVENT_PLAYBACK_RESTART:
            onPlaybackRestart();
            break;
        case MPV_EVENT_END_FILE: {
            const auto* end = static_cast<const mpv_event_end_file*>(event.data);
            if (_initializing)
                failInitialize(end->reason == MPV_END_FILE_REASON_ERROR
                                   ? QStringLiteral("cannot open as a video: ") +
                                         QString::fromUtf8(mpv_error_string(end->error))
                                   : QStringLiteral("cannot open as a video"));
            break;
        }
        default:
            break;
    }
}

void VideoEngineInstance::handlePropertyChange(quint64 property, const void* data, int format) {
    const bool available = format != MPV_FORMAT_NONE && data;
    switch (property) {
        case kTimePos: {
            if (!available || !_initialized || _atEnd) return;
            const qint64 position = std::clamp<qint64>(toMicroseconds(*static_cast<const double*>(data)), 0, _duration);
            if (position == _position) return;
            _position = position;
            if (!_playing || _sinceLastReport.elapsed() >= kReportIntervalMs) sendValue();
            if (_standby.anchor >= 0 && _position > _standby.anchor + kStandbyReach) releaseStandby();
            return;
        }
        case kPause: {
            // Held for the standby: like a seek, not a pause.
            if (!available || !_initialized || !_parked.empty()) return;
            const bool playing = !*static_cast<const int*>(data);
            if (playing == _playing) return;
            _playing = playing && !_atEnd;
            sendValue();
            return;
        }
        case kDuration:
            if (available && _initialized) {
                const qint64 duration = toMicroseconds(*static_cast<const double*>(data));
                if (duration > 0 && duration != _duration) {
                    _duration = duration;
                    sendValue();
                }
            }
            return;
        case kEofReached:
            if (available && _initialized && *static_cast<const int*>(data)) onEndOfFile();
            return;
        default:
            return;
    }
}

void VideoEngineInstance::onEndOfFile() {
    // The end can be reported just after a play from the end asked for zero: that report
    // describes the old run, and taking it would stop the new one at the end.
    if (_atEnd || _restartRequest) return;
    _atEnd = true;
    // At the end: pause, then the position is exactly the duration.
    if (_playing) {
        _playing = false;
        sendValue();
    }
    _position = _duration;
    sendValue();
    // A seek to the very end finishes here: mpv reports the end instead of a restart.
    for (auto& seek : _seeks)
        if (seek.accepted) seek.result.success(currentValue());
    std::erase_if(_seeks, [](const PendingSeek& s) { return s.accepted; });
}

void VideoEngineInstance::handleReply(quint64 requestId, int error, const void* data, int format) {
    // The three reads that finish initialisation.
    for (int i = 0; i < 3; ++i) {
        if (_initReads[i] != requestId || requestId == 0) continue;
        _initReads[i] = 0;
        if (!_initializing) return;
        if (error < 0 || format == MPV_FORMAT_NONE || !data) {
            failInitialize(QStringLiteral("cannot open as a video: no video track"));
            return;
        }
        if (i == 0) _initDuration = *static_cast<const double*>(data);
        if (i == 1) _initWidth = *static_cast<const int64_t*>(data);
        if (i == 2) _initHeight = *static_cast<const int64_t*>(data);
        if (--_initReadsLeft == 0) finishInitialize();
        return;
    }
    if (requestId == _restartRequest) {
        _restartRequest = 0;
        return;
    }
    if (auto change = _pauseChanges.find(requestId); change != _pauseChanges.end()) {
        const tessa::MethodResult result = change->second.result;
        const bool paused = change->second.pause;
        _pauseChanges.erase(change);
        if (error < 0) {
            result.error(QStringLiteral("engine"), QString::fromUtf8(mpv_error_string(error)));
            return;
        }
        if (_playing == paused) {
            _playing = !paused;
            sendValue();
        }
        result.success(currentValue());
        return;
    }
    if (auto read = _positionReads.find(requestId); read != _positionReads.end()) {
        const auto results = std::move(read->second);
        _positionReads.erase(read);
        if (error >= 0 && format == MPV_FORMAT_DOUBLE && data && !_atEnd)
            _position = std::clamp<qint64>(toMicroseconds(*static_cast<const double*>(data)), 0, _duration);
        // A seek to the end stops on the last frame, which starts before the end: the
        // position is the duration there, as at the end of playback.
        if (_lastSeekTarget == _duration) {
            _position = _duration;
            _atEnd = true;
        }
        sendValue();
        for (const auto& r : results) r.success(currentValue());
        // Landed where a repeat comes back to: a second core goes to wait there, unless another
        // seek follows at once.
        if (_seeks.empty() && _positionReads.empty() && !_atEnd) _standbyDelay.start();
        return;
    }
    // Several callers may wait on one seek command.
    bool seek = false;
    for (auto& pending : _seeks) {
        if (pending.requestId != requestId) continue;
        seek = true;
        if (error < 0)
            pending.result.error(QStringLiteral("seek-failed"), QString::fromUtf8(mpv_error_string(error)));
        else
            pending.accepted = true;
    }
    if (seek) {
        if (error < 0) std::erase_if(_seeks, [requestId](const PendingSeek& s) { return s.requestId == requestId; });
        return;
    }
    // The loadfile command itself failing ends initialisation too.
    if (error < 0 && _initializing && !_fileLoaded)
        failInitialize(QStringLiteral("cannot open as a video: ") + QString::fromUtf8(mpv_error_string(error)));
}

void VideoEngineInstance::onPlaybackRestart() {
    if (_initializing) {
        if (!_fileLoaded || _initReadsLeft > 0) return;
        // The first frame is decoded: what the file holds can be read now.
        _initReadsLeft = 3;
        _initReads[0] = getPropertyAsync("duration", MPV_FORMAT_DOUBLE);
        _initReads[1] = getPropertyAsync("video-params/dw", MPV_FORMAT_INT64);
        _initReads[2] = getPropertyAsync("video-params/dh", MPV_FORMAT_INT64);
        return;
    }
    // Seeks accepted so far are complete: read where playback stands, then answer them.
    std::vector<tessa::MethodResult> done;
    for (auto& seek : _seeks)
        if (seek.accepted) done.push_back(seek.result);
    std::erase_if(_seeks, [](const PendingSeek& s) { return s.accepted; });
    if (done.empty()) return;
    _positionReads.emplace(getPropertyAsync("time-pos", MPV_FORMAT_DOUBLE), std::move(done));
}

void VideoEngineInstance::finishInitialize() {
    if (_initDuration <= 0 || _initWidth <= 0 || _initHeight <= 0) {
        failInitialize(QStringLiteral("cannot open as a video"));
        return;
    }
    _duration = toMicroseconds(_initDuration);
    _width = int(_initWidth);
    _height = int(_initHeight);
    _position = 0;
    _initialized = true;
    const tessa::MethodResult result = *_initializing;
    _initializing.reset();
    sendValue();
    result.success(currentValue());
    render();
}

void VideoEngineInstance::failInitialize(const QString& message) {
    if (!_initializing) return;
    const tessa::MethodResult result = *_initializing;
    _initializing.reset();
    for (auto& id : _initReads) id = 0;
    _initReadsLeft = 0;
    result.error(QStringLiteral("not-a-video"), message);
}

void VideoEngineInstance::renderFrame() {
    if (_render && (mpv_render_context_update(_render) & MPV_RENDER_UPDATE_FRAME)) render();
    if (_standby.render && (mpv_render_context_update(_standby.render) & MPV_RENDER_UPDATE_FRAME)) renderStandby();
}

void VideoEngineInstance::render() {
    if (!_render) return;
    // Every new frame is rendered, shown or not: mpv counts a frame as displayed only once it
    // is rendered, and holds back the start of playback (and so initialisation) until then.
    QSize size = _texture->displaySize();
    const bool shown = !size.isEmpty();
    if (!shown) size = QSize(16, 16);
    // "bgr0" is the byte order of Format_RGB32 here: the window paints it without conversion.
    QImage frame(size, QImage::Format_RGB32);
    int sw[2] = {size.width(), size.height()};
    size_t stride = size_t(frame.bytesPerLine());
    int noBlock = 0;  // events of this core wait behind a render: never sleep in it
    mpv_render_param params[] = {{MPV_RENDER_PARAM_SW_SIZE, sw},
                                 {MPV_RENDER_PARAM_SW_FORMAT, const_cast<char*>("bgr0")},
                                 {MPV_RENDER_PARAM_SW_STRIDE, &stride},
                                 {MPV_RENDER_PARAM_SW_POINTER, frame.bits()},
                                 {MPV_RENDER_PARAM_BLOCK_FOR_TARGET_TIME, &noBlock},
                                 {MPV_RENDER_PARAM_INVALID, nullptr}};
    if (mpv_render_context_render(_render, params) < 0 || !shown) return;
    _texture->publish(std::move(frame));
}

// The standby core ------------------------------------------------------------------------

void VideoEngineInstance::aimStandby(qint64 target) {
    if (_standby.target == target) return;  // there already, or on its way
    _standby.target = target;
    _standby.anchor = target;
    setStandbyReady(false);
    if (!_standby.core) {
        if (!_standby.making) makeStandby();
        return;
    }
    // A load or seek in flight is sent on to the new target once it ends.
    if (_standby.heading < 0) seekStandby();
}

void VideoEngineInstance::dropStandby() {
    // Still decoding its way to the old target: it would take the CPU from the seek that comes
    // now. Stopped at once; a fresh one is made where that seek lands.
    if (_standby.heading >= 0) {
        releaseStandby();
        return;
    }
    _standby.target = -1;
    setStandbyReady(false);
}

void VideoEngineInstance::makeStandby() {
    _standby.making = true;
    // Creating a core blocks for a while: not on this thread, whose core is playing.
    QThreadPool::globalInstance()->start([handoff = _handoff] {
        auto made = std::make_shared<MadeCore>();
        QString error;
        made->core = makeCore(true, &error);
        if (made->core) made->render = makeRenderContext(made->core);
        QMutexLocker lock(&handoff->mutex);
        if (VideoEngineInstance* instance = handoff->instance)
            QMetaObject::invokeMethod(
                instance, [instance, made] { instance->standbyMade(made); }, Qt::QueuedConnection);
    });
}

void VideoEngineInstance::standbyMade(const std::shared_ptr<MadeCore>& made) {
    _standby.making = false;
    // Released meanwhile, or no longer needed: the made core goes with `made`.
    if (!_core || _standby.core || !made->core || !made->render || _standby.target < 0) {
        settleParkedSeeks();
        return;
    }
    _standby.core = std::exchange(made->core, nullptr);
    _standby.render = std::exchange(made->render, nullptr);
    attach(this, _standby.core, _standby.render);
    // The file opens right at the target: no decode from its first frame before the seek.
    const QByteArray start = secondsText(_standby.target);
    const char* startText = start.constData();
    mpv_set_property_async(_standby.core, _nextRequest++, "start", MPV_FORMAT_STRING, &startText);
    const QByteArray path = QFileInfo(_path).absoluteFilePath().toUtf8();
    _standby.heading = _standby.target;
    _standby.accepted = false;
    _standby.request = commandAsync(_standby.core, {"loadfile", path.constData(), "replace"});
}

void VideoEngineInstance::seekStandby() {
    // Silent and still before it moves (after a swap it was the active core).
    setFlagAsync(_standby.core, "pause", true);
    setFlagAsync(_standby.core, "mute", true);
    const QByteArray seconds = secondsText(_standby.target);
    _standby.heading = _standby.target;
    _standby.accepted = false;
    _standby.positionRead = 0;
    _standby.request = commandAsync(_standby.core, {"seek", seconds.constData(), "absolute+exact"});
}

void VideoEngineInstance::handleStandbyEvent(const mpv_event& event) {
    switch (event.event_id) {
        case MPV_EVENT_PROPERTY_CHANGE: {
            // Only its end counts; nothing else of a waiting core is reported.
            const auto* property = static_cast<const mpv_event_property*>(event.data);
            if (event.reply_userdata != kEofReached) return;
            _standby.atEnd =
                property->format == MPV_FORMAT_FLAG && property->data && *static_cast<const int*>(property->data);
            if (_standby.atEnd) setStandbyReady(false);
            // A seek to the last frame may end in the end of file instead of a restart.
            if (_standby.atEnd && _standby.accepted && _standby.heading >= 0) onStandbyRestart();
            return;
        }
        case MPV_EVENT_COMMAND_REPLY:
        case MPV_EVENT_SET_PROPERTY_REPLY:
        case MPV_EVENT_GET_PROPERTY_REPLY: {
            const quint64 id = event.reply_userdata;
            if (id == _standby.request && _standby.request != 0) {
                _standby.request = 0;
                if (event.error < 0)
                    _standby.broken = true;
                else
                    _standby.accepted = true;
                return;
            }
            if (id == _standby.positionRead && _standby.positionRead != 0) {
                _standby.positionRead = 0;
                const auto* property = static_cast<const mpv_event_property*>(event.data);
                const bool there = _standby.heading == _standby.target;
                _standby.heading = -1;
                if (there && event.error >= 0 && property->format == MPV_FORMAT_DOUBLE && property->data &&
                    !_standby.atEnd) {
                    _standby.position =
                        std::clamp<qint64>(toMicroseconds(*static_cast<const double*>(property->data)), 0, _duration);
                    setStandbyReady(true);
                } else if (_standby.target >= 0 && !there) {
                    seekStandby();
                }
                return;
            }
            // A request of the active core from before a swap.
            const void* data = nullptr;
            int format = MPV_FORMAT_NONE;
            if (event.event_id == MPV_EVENT_GET_PROPERTY_REPLY) {
                const auto* property = static_cast<const mpv_event_property*>(event.data);
                data = property->data;
                format = property->format;
            }
            handleReply(id, event.error, data, format);
            return;
        }
        case MPV_EVENT_PLAYBACK_RESTART:
            if (_standby.accepted && _standby.heading >= 0 && _standby.positionRead == 0) onStandbyRestart();
            return;
        case MPV_EVENT_END_FILE: {
            const auto* end = static_cast<const mpv_event_end_file*>(event.data);
            if (end->reason == MPV_END_FILE_REASON_ERROR) _standby.broken = true;
            return;
        }
        default:
            return;
    }
}

void VideoEngineInstance::onStandbyRestart() {
    _standby.accepted = false;
    if (_standby.heading != _standby.target) {
        // Sent elsewhere meanwhile: on to the new target, or idle when there is none.
        _standby.heading = -1;
        if (_standby.target >= 0) seekStandby();
        return;
    }
    if (_standby.atEnd) {  // at the end it cannot stand in for a seek
        _standby.heading = -1;
        return;
    }
    _standby.positionRead = getPropertyAsync(_standby.core, "time-pos", MPV_FORMAT_DOUBLE);
}

void VideoEngineInstance::setStandbyReady(bool ready) {
    if (_standby.ready == ready) return;
    _standby.ready = ready;
    readyStandbys += ready ? 1 : -1;
}

void VideoEngineInstance::releaseStandby() {
    setStandbyReady(false);
    const bool making = _standby.making;  // a core being made is dropped when it arrives
    if (_standby.core) {
        detach(_standby.core, _standby.render);
        destroyInBackground(_standby.render, _standby.core);
    }
    _standby = Standby{};
    _standby.making = making;
}

void VideoEngineInstance::renderStandby() {
    // Rendered and dropped, small: mpv holds back a restart until its frame is rendered.
    QImage scratch(16, 16, QImage::Format_RGB32);
    int sw[2] = {16, 16};
    size_t stride = size_t(scratch.bytesPerLine());
    int noBlock = 0;
    mpv_render_param params[] = {{MPV_RENDER_PARAM_SW_SIZE, sw},
                                 {MPV_RENDER_PARAM_SW_FORMAT, const_cast<char*>("bgr0")},
                                 {MPV_RENDER_PARAM_SW_STRIDE, &stride},
                                 {MPV_RENDER_PARAM_SW_POINTER, scratch.bits()},
                                 {MPV_RENDER_PARAM_BLOCK_FOR_TARGET_TIME, &noBlock},
                                 {MPV_RENDER_PARAM_INVALID, nullptr}};
    mpv_render_context_render(_standby.render, params);
}

bool VideoEngineInstance::playingAsAsked() const {
    // As it plays, or as the last play or pause still under way asked.
    return _pauseChanges.empty() ? _playing : !_pauseChanges.rbegin()->second.pause;
}

void VideoEngineInstance::parkSeek(qint64 target, const tessa::MethodResult& result) {
    if (_parked.empty()) {
        _parkedPlaying = playingAsAsked();
        _parkedTarget = target;
        // Nothing from past the cue is shown or heard while the standby gets there.
        setFlagAsync(_core, "pause", true);
        setFlagAsync(_core, "mute", true);
    }
    _parked.push_back(result);
}

void VideoEngineInstance::settleParkedSeeks() {
    if (_parked.empty()) return;
    if (_standby.ready && _standby.target == _parkedTarget && !_standby.atEnd) {
        swapCores(std::exchange(_parked, {}), _parkedPlaying);
        return;
    }
    const bool onItsWay = _standby.making || (_standby.core && !_standby.broken && _standby.heading == _parkedTarget);
    if (_standby.target == _parkedTarget && !_standby.atEnd && onItsWay) return;
    // It will not get there: the active core seeks after all.
    setFlagAsync(_core, "mute", false);
    if (_parkedPlaying) setPauseAsync(false);
    seekActive(_parkedTarget, std::exchange(_parked, {}));
}

void VideoEngineInstance::swapCores(std::vector<tessa::MethodResult> results, bool playing) {
    const qint64 target = _standby.target;
    // The active core falls silent and stops where it is.
    setFlagAsync(_core, "pause", true);
    setFlagAsync(_core, "mute", true);
    // The standby is heard from now on, and plays if the video plays.
    setFlagAsync(_standby.core, "mute", false);
    if (playing) setFlagAsync(_standby.core, "pause", false);
    std::swap(_core, _standby.core);
    std::swap(_render, _standby.render);
    ++swaps;
    // Its frame at the target goes on screen at once.
    render();
    _position = _standby.position;
    _atEnd = false;
    _lastSeekTarget = target;
    setStandbyReady(false);
    _standby.heading = -1;
    _standby.request = 0;
    _standby.accepted = false;
    _standby.positionRead = 0;
    _standby.atEnd = false;
    // Seeks of the old core still under way went to the same target: they end here.
    for (auto& seek : _seeks) results.push_back(seek.result);
    _seeks.clear();
    for (auto& [id, list] : _positionReads)
        for (auto& r : list) results.push_back(r);
    _positionReads.clear();
    sendValue();
    for (const auto& r : results) r.success(currentValue());
    // The old core goes back to the target in the background, for the next repeat.
    seekStandby();
}

quint64 VideoEngineInstance::commandAsync(std::initializer_list<const char*> args) {
    return commandAsync(_core, args);
}

// Request ids count up across both cores: a reply that arrives after a swap still finds its request.
quint64 VideoEngineInstance::commandAsync(mpv_handle* core, std::initializer_list<const char*> args) {
    std::vector<const char*> argv(args);
    argv.push_back(nullptr);
    const quint64 id = _nextRequest++;
    mpv_command_async(core, id, argv.data());
    return id;
}

quint64 VideoEngineInstance::getPropertyAsync(const char* name, int format) {
    return getPropertyAsync(_core, name, format);
}

quint64 VideoEngineInstance::getPropertyAsync(mpv_handle* core, const char* name, int format) {
    const quint64 id = _nextRequest++;
    mpv_get_property_async(core, id, name, mpv_format(format));
    return id;
}

quint64 VideoEngineInstance::setPauseAsync(bool pause) {
    return setFlagAsync(_core, "pause", pause);
}

quint64 VideoEngineInstance::setFlagAsync(mpv_handle* core, const char* name, bool value) {
    const quint64 id = _nextRequest++;
    int flag = value ? 1 : 0;
    mpv_set_property_async(core, id, name, MPV_FORMAT_FLAG, &flag);
    return id;
}

QVariantMap VideoEngineInstance::currentValue() {
    return {{contract::key::kPlayerId, _playerId}, {contract::key::kSeq, ++_seq},
            {contract::key::kDuration, _duration}, {contract::key::kPosition, _position},
            {contract::key::kIsPlaying, _playing}, {contract::key::kIsInitialized, _initialized},
            {contract::key::kWidth, _width},       {contract::key::kHeight, _height}};
}

void VideoEngineInstance::sendValue() {
    _sinceLastReport.restart();
    tessa::EventSink(contract::kEvents).send(currentValue());
}

qint64 VideoEngineInstance::toMicroseconds(double seconds) const {
    if (!std::isfinite(seconds)) return 0;
    return qint64(std::llround(seconds * 1e6));
}

}  // namespace host

// The engine library's entry point, resolved by the plug-in when it loads the library.
extern "C" Q_DECL_EXPORT host::VideoEngineCore* tessa_create_video_engine_core(
    qint64 playerId, const QString& path, std::shared_ptr<tessa::Texture> texture) {
    return new host::VideoEngineInstance(playerId, path, std::move(texture));
}

extern "C" Q_DECL_EXPORT void tessa_video_engine_figures(host::VideoEngineFigures* figures) {
    figures->liveCores = host::liveCores;
    figures->readyStandbys = host::readyStandbys;
    figures->swaps = host::swaps;
}
