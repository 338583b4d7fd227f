#include "video_engine_instance.h"

#include <mpv/client.h>
#include <tessa/channels/video_engine.h>
#include <tessa/engine/event_stream.h>

#include <QCoreApplication>
#include <QFileInfo>
#include <QImage>
#include <QMetaObject>
#include <algorithm>
#include <cmath>
#include <limits>

#include "mpv_time.h"

namespace contract = tessa::channels::video_engine;

namespace host {

namespace {

using mpv::secondsText;
using mpv::toMicroseconds;

// While playing, the position is reported at most this often (the engine re-reads it
// every frame; subscribers only need whole seconds).
constexpr qint64 kReportIntervalMs = 100;

constexpr double kSlowest = 0.25;
constexpr double kFastest = 4;

void onWakeup(void* context) {
    QMetaObject::invokeMethod(static_cast<VideoEngineInstance*>(context), &VideoEngineInstance::drainEvents,
                              Qt::QueuedConnection);
}

void onRenderUpdate(void* context) {
    QMetaObject::invokeMethod(static_cast<VideoEngineInstance*>(context), &VideoEngineInstance::renderFrame,
                              Qt::QueuedConnection);
}

mpv::Listener listenerFor(VideoEngineInstance* instance) {
    return {onWakeup, onRenderUpdate, instance};
}

}  // namespace

VideoEngineInstance::VideoEngineInstance(qint64 playerId, QString path, std::shared_ptr<tessa::Texture> texture)
    : _playerId(playerId),
      _path(std::move(path)),
      _texture(std::move(texture)),
      _planner(this, _requests, listenerFor(this), _path, _figures, _core, *this) {}

VideoEngineInstance::~VideoEngineInstance() {
    release();
}

void VideoEngineInstance::start(const tessa::MethodResult& result, qint64 textureId) {
    mpv::Figures::post(textureId, _figures);
    QString error;
    _core = mpv::MpvCore::make(false, _figures, &error);
    if (!_core) {
        result.error(QStringLiteral("engine"), error);
        return;
    }
    _core->attach(listenerFor(this));
    connect(_texture.get(), &tessa::Texture::displaySizeChanged, this, &VideoEngineInstance::render);
    _sinceLastReport.start();
    result.success(QVariantMap{{contract::key::kPlayerId, _playerId}, {contract::key::kTextureId, textureId}});
}

void VideoEngineInstance::handle(const tessa::MethodCall& call, const tessa::MethodResult& result) {
    tessa::dispatch<contract::InstanceMethods>(*this, call, result);
}

void VideoEngineInstance::handle(contract::Initialize, const tessa::MethodResult& result) {
    if (_initialized) {
        result.success(currentValue());
        return;
    }
    if (_initializing) {
        result.error(QStringLiteral("busy"), QStringLiteral("already initialising"));
        return;
    }
    if (!_core) {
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
    ++_initAttempt;
    // An absolute path can never be read as a URL or an option.
    const QByteArray path = file.absoluteFilePath().toUtf8();
    _requests.command(_core->handle(), {"loadfile", path.constData(), "replace"}, [this](const mpv::Reply& reply) {
        // The loadfile command itself failing ends initialisation too.
        if (reply.failed() && _initializing && !_fileLoaded)
            failInitialize(QStringLiteral("cannot open as a video: ") +
                           QString::fromUtf8(mpv_error_string(reply.error)));
    });
}

void VideoEngineInstance::handle(contract::Value, const tessa::MethodResult& result) {
    result.success(currentValue());
}

void VideoEngineInstance::handle(contract::Play, const tessa::MethodResult& result) {
    if (!_initialized) {
        result.success(currentValue());
        return;
    }
    switch (_planner.play(result)) {
        case mpv::plan::PlayRoute::kAfterTheHold:
        case mpv::plan::PlayRoute::kWithTheWaitingSeeks:
            // Playback that goes on by itself a moment later: the value says playing now.
            if (!_playing) {
                _playing = true;
                sendValue();
            }
            result.success(currentValue());
            return;
        case mpv::plan::PlayRoute::kOnceLanded:  // answered as a play once the seek has landed
            return;
        case mpv::plan::PlayRoute::kNow:
            break;
    }
    if (_atEnd || _position >= _duration) {
        // From the end, playback starts again at zero.
        _planner.restartFromZero();
        _restartRequest =
            _requests.command(_core->handle(), {"seek", "0", "absolute+exact"}, [this](const mpv::Reply& reply) {
                if (reply.id == _restartRequest) _restartRequest = 0;
            });
        _atEnd = false;
        _position = 0;
        _runFrom = 0;
    }
    changePause(false, result);
}

void VideoEngineInstance::handle(contract::Pause, const tessa::MethodResult& result) {
    if (!_initialized) {
        result.success(currentValue());
        return;
    }
    // Plays still waiting for a seek are undone by this pause: they end, and nothing resumes.
    for (const auto& play : _planner.pause()) play.success(currentValue());
    changePause(true, result);
}

void VideoEngineInstance::changePause(bool pause, const tessa::MethodResult& result) {
    const quint64 id =
        _requests.setFlag(_core->handle(), "pause", pause, [this](const mpv::Reply& reply) { onPauseChanged(reply); });
    _pauseChanges.emplace(id, PauseChange{pause, result});
}

void VideoEngineInstance::onPauseChanged(const mpv::Reply& reply) {
    const auto change = _pauseChanges.find(reply.id);
    if (change == _pauseChanges.end()) return;  // answered by a release
    const tessa::MethodResult result = change->second.result;
    const bool paused = change->second.pause;
    _pauseChanges.erase(change);
    if (reply.failed()) {
        result.error(QStringLiteral("engine"), QString::fromUtf8(mpv_error_string(reply.error)));
        return;
    }
    if (_playing == paused) {
        _playing = !paused;
        sendValue();
    }
    result.success(currentValue());
}

void VideoEngineInstance::handle(contract::SeekTo, qint64 position, const tessa::MethodResult& result) {
    if (!_initialized) {  // ignored before initialisation
        result.success(currentValue());
        return;
    }
    const qint64 target = std::clamp<qint64>(position, 0, _duration);
    const bool heldToPlay = _planner.seekComing();
    // What the standbys did meanwhile counts: one may have become ready, or fallen out.
    drainEvents();
    if (_planner.seek(target, result, heldToPlay)) return;
    if (target == _duration && _atEnd) {  // already there; mpv would not restart
        _position = _duration;
        result.success(currentValue());
        return;
    }
    seekActive(target, {result});
}

void VideoEngineInstance::handle(contract::SetSpeed, double speed, const tessa::MethodResult& result) {
    if (!std::isfinite(speed)) {
        result.error(QStringLiteral("bad-speed"), QStringLiteral("the speed is not a finite number"));
        return;
    }
    if (!_initialized) {
        result.success(currentValue());
        return;
    }
    speed = std::clamp(speed, kSlowest, kFastest);
    // Every core: mpv keeps the speed across seeks and, with its pitch correction, the voice at
    // its pitch.
    _planner.setSpeed(speed);
    const quint64 id = _requests.setNumber(_core->handle(), "speed", speed, [this](const mpv::Reply& reply) {
        const auto change = _speedChanges.find(reply.id);
        if (change == _speedChanges.end()) return;  // answered by a release
        const tessa::MethodResult caller = change->second;
        _speedChanges.erase(change);
        if (reply.failed())
            caller.error(QStringLiteral("engine"), QString::fromUtf8(mpv_error_string(reply.error)));
        else
            caller.success(currentValue());
    });
    _speedChanges.emplace(id, result);
}

void VideoEngineInstance::handle(contract::StopAt, qint64 position, const tessa::MethodResult& result) {
    if (_initialized) _stopAt = position < 0 ? -1 : position;
    result.success(currentValue());
}

void VideoEngineInstance::handle(contract::Prepare, qint64 position, const tessa::MethodResult& result) {
    if (_initialized) _planner.prepare(std::clamp<qint64>(position, 0, _duration));
    result.success(currentValue());
}

// A stop is watched on the time-pos mpv reports as it hands each frame over for display, a whole
// frame interval before the next: the pause asked for on the first frame at or past the stop
// arrives before the next one, so the picture holds on that very frame (one frame further only
// if this thread is late by more than a frame interval). It costs a comparison per frame, which
// the position reports read anyway. mpv's end option would stop on the exact frame but ends the
// file there (playing on would take a seek from the keyframe), and an A-B loop loops.
bool VideoEngineInstance::jumping() const {
    return !_seeks.empty() || _planner.seeksWait() || _restartRequest;
}

bool VideoEngineInstance::reachesStop(qint64 position) {
    // Reports while playback jumps are of no run: the stop neither counts as reached nor passed.
    if (jumping()) return false;
    const bool reached = _stopAt >= 0 && _runFrom < _stopAt && position >= _stopAt;
    _runFrom = position;
    return reached;
}

void VideoEngineInstance::pauseAtStop() {
    _stopAt = -1;
    // As a pause of the caller's would: the value says paused at once, at the stop's frame.
    _playing = false;
    sendValue();
    changePause(true, tessa::MethodResult([](bool, const QVariant&, const std::exception_ptr&) {}));
}

void VideoEngineInstance::seekActive(qint64 target, std::vector<tessa::MethodResult> results) {
    const QByteArray seconds = secondsText(target);
    const quint64 request = _requests.command(_core->handle(), {"seek", seconds.constData(), "absolute+exact"},
                                              [this](const mpv::Reply& reply) { onSeekAccepted(reply); });
    _atEnd = false;
    _lastSeekTarget = target;
    _runFrom = target;
    for (auto& result : results) _seeks.push_back(PendingSeek{request, false, std::move(result)});
}

void VideoEngineInstance::onSeekAccepted(const mpv::Reply& reply) {
    // Several callers may wait on one seek command.
    for (auto& pending : _seeks) {
        if (pending.requestId != reply.id) continue;
        if (reply.failed())
            pending.result.error(QStringLiteral("seek-failed"), QString::fromUtf8(mpv_error_string(reply.error)));
        else
            pending.accepted = true;
    }
    if (reply.failed()) {
        std::erase_if(_seeks, [&reply](const PendingSeek& s) { return s.requestId == reply.id; });
        _runFrom = _position;  // playback did not move
        _planner.playAfterSeek();
    }
}

void VideoEngineInstance::release() {
    _planner.release();
    if (!_core) return;
    _core->detach();
    disconnect(_texture.get(), nullptr, this, nullptr);

    const auto released = QStringLiteral("released");
    if (_initializing) failInitialize(QStringLiteral("released before it was initialised"));
    for (auto& seek : _seeks) seek.result.error(released, QStringLiteral("released during a seek"));
    _seeks.clear();
    for (auto& r : _planner.takeWaitingSeeks()) r.error(released, QStringLiteral("released during a seek"));
    for (auto& [id, list] : _landing)
        for (auto& r : list) r.error(released, QStringLiteral("released during a seek"));
    _landing.clear();
    for (const auto& play : _planner.takeWaitingPlays())
        play.error(released, QStringLiteral("released before playback started"));
    // A pause is what a release amounts to; a play cannot happen any more.
    for (auto& [id, change] : _pauseChanges) {
        if (change.pause)
            change.result.success(currentValue());
        else
            change.result.error(released, QStringLiteral("released before playback started"));
    }
    _pauseChanges.clear();
    // The speed is moot once the video is gone.
    for (auto& [id, caller] : _speedChanges) caller.success(currentValue());
    _speedChanges.clear();
    _requests.clear();

    _core.reset();  // destroyed in the background
    // The texture is a UI-thread object: its last reference must go there.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [texture = std::move(_texture)] {}, Qt::QueuedConnection);
}

void VideoEngineInstance::drainEvents() {
    mpv::MpvCore::pump(_core, _requests, *this);
    _planner.readEvents();
}

void VideoEngineInstance::fileEnded(bool failed, int error) {
    if (_initializing)
        failInitialize(failed ? QStringLiteral("cannot open as a video: ") + QString::fromUtf8(mpv_error_string(error))
                              : QStringLiteral("cannot open as a video"));
}

void VideoEngineInstance::propertyChanged(mpv::Property property, mpv::PropertyValue value) {
    switch (property) {
        case mpv::kTimePos: {
            const double* seconds = value.number();
            if (!seconds || !_initialized || _atEnd) return;
            const qint64 position = std::clamp<qint64>(toMicroseconds(*seconds), 0, _duration);
            if (position == _position) return;
            _position = position;
            if (reachesStop(position))
                pauseAtStop();
            else if (!_playing || _sinceLastReport.elapsed() >= kReportIntervalMs)
                sendValue();
            _planner.playedTo(_position);
            return;
        }
        case mpv::kPause: {
            // Held for the standby, or a swapped-in core still paused for its frame's time: like a
            // seek, not a pause (the value would flicker to paused and back).
            const int* paused = value.flag();
            if (!paused || !_initialized || _planner.holdsStill()) return;
            const bool playing = !*paused;
            // For the figures: audio-pts is final only once paused, and observing it would lag.
            if (!playing)
                _requests.getProperty(_core->handle(), "audio-pts", MPV_FORMAT_DOUBLE, [this](const mpv::Reply& reply) {
                    _figures->audioAtPause = reply.number() ? *reply.number() : mpv::Figures::kNone;
                });
            if (playing == _playing) return;
            _playing = playing && !_atEnd;
            sendValue();
            return;
        }
        case mpv::kDuration:
            if (value.number() && _initialized) {
                const qint64 duration = toMicroseconds(*value.number());
                if (duration > 0 && duration != _duration) {
                    _duration = duration;
                    _planner.setDuration(duration);
                    sendValue();
                }
            }
            return;
        case mpv::kEofReached:
            if (value.flag() && _initialized && *value.flag()) onEndOfFile();
            return;
        case mpv::kVideoParams:  // read once at initialisation
        case mpv::kMute:         // counted by the core
            return;
        case mpv::kSpeed:
            if (value.number()) _figures->activeSpeed = *value.number();
            return;
        case mpv::kAvsync:
            _figures->activeAvsync = value.number() ? *value.number() : mpv::Figures::kNone;
            return;
    }
}

void VideoEngineInstance::onEndOfFile() {
    // The end can be reported just after a play from the end asked for zero: that report
    // describes the old run, and taking it would stop the new one at the end.
    if (_atEnd || _restartRequest) return;
    _atEnd = true;
    // A stop still ahead of the run lies at or past the end: the end pauses in its place.
    if (_stopAt >= 0 && _runFrom < _stopAt) _stopAt = -1;
    _runFrom = _duration;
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
    _planner.playAfterSeek();
}

void VideoEngineInstance::playbackRestarted() {
    if (_initializing) {
        if (!_fileLoaded || _initReadsLeft > 0) return;
        // The first frame is decoded: what the file holds can be read now.
        _initReadsLeft = 3;
        const auto read = [this, attempt = _initAttempt](int which, const char* name, int format) {
            _requests.getProperty(_core->handle(), name, format, [this, attempt, which](const mpv::Reply& reply) {
                onInitRead(attempt, which, reply);
            });
        };
        read(0, "duration", MPV_FORMAT_DOUBLE);
        read(1, "video-params/dw", MPV_FORMAT_INT64);
        read(2, "video-params/dh", MPV_FORMAT_INT64);
        return;
    }
    // Seeks accepted so far are complete: read where playback stands, then answer them.
    std::vector<tessa::MethodResult> done;
    for (auto& seek : _seeks)
        if (seek.accepted) done.push_back(seek.result);
    std::erase_if(_seeks, [](const PendingSeek& s) { return s.accepted; });
    if (done.empty()) return;
    const quint64 read = _requests.getProperty(_core->handle(), "time-pos", MPV_FORMAT_DOUBLE,
                                               [this](const mpv::Reply& reply) { onLanded(reply); });
    _landing.emplace(read, std::move(done));
}

void VideoEngineInstance::onInitRead(int attempt, int which, const mpv::Reply& reply) {
    if (attempt != _initAttempt || !_initializing) return;
    const bool missing = which == 0 ? !reply.number() : !reply.integer();
    if (missing) {
        failInitialize(QStringLiteral("cannot open as a video: no video track"));
        return;
    }
    if (which == 0) _initDuration = *reply.number();
    if (which == 1) _initWidth = *reply.integer();
    if (which == 2) _initHeight = *reply.integer();
    if (--_initReadsLeft == 0) finishInitialize();
}

void VideoEngineInstance::finishInitialize() {
    if (_initDuration <= 0 || _initWidth <= 0 || _initHeight <= 0) {
        failInitialize(QStringLiteral("cannot open as a video"));
        return;
    }
    _duration = toMicroseconds(_initDuration);
    _planner.setDuration(_duration);
    _width = int(_initWidth);
    _height = int(_initHeight);
    _position = 0;
    _initialized = true;
    const tessa::MethodResult result = *_initializing;
    _initializing.reset();
    sendValue();
    result.success(currentValue());
    render();
    // How long a frame stays on screen, for the hold after a swap; a file without a frame rate
    // keeps the default.
    _requests.getProperty(_core->handle(), "container-fps", MPV_FORMAT_DOUBLE, [this](const mpv::Reply& reply) {
        if (reply.number()) _planner.setFrameRate(*reply.number());
    });
}

void VideoEngineInstance::failInitialize(const QString& message) {
    if (!_initializing) return;
    const tessa::MethodResult result = *_initializing;
    _initializing.reset();
    _initReadsLeft = 0;
    result.error(QStringLiteral("not-a-video"), message);
}

void VideoEngineInstance::onLanded(const mpv::Reply& reply) {
    const auto landing = _landing.find(reply.id);
    if (landing == _landing.end()) return;  // answered by a swap or a release
    const auto results = std::move(landing->second);
    _landing.erase(landing);
    if (reply.number() && !_atEnd) _position = std::clamp<qint64>(toMicroseconds(*reply.number()), 0, _duration);
    // A seek to the end stops on the last frame, which starts before the end: the
    // position is the duration there, as at the end of playback.
    if (_lastSeekTarget == _duration) {
        _position = _duration;
        _atEnd = true;
    }
    sendValue();
    for (const auto& r : results) r.success(currentValue());
    _planner.playAfterSeek();
    _planner.landed();
}

void VideoEngineInstance::renderFrame() {
    if (_core && _core->hasNewFrame()) render();
    _planner.renderFrames();
}

void VideoEngineInstance::render() {
    if (!_core) return;
    // Every new frame is rendered, shown or not: mpv counts a frame as displayed only once it
    // is rendered, and holds back the start of playback (and so initialisation) until then.
    const QSize size = _texture->displaySize();
    const bool shown = !size.isEmpty();
    QImage frame = _core->render(shown ? size : QSize(16, 16));
    if (frame.isNull() || !shown) return;
    _texture->publish(std::move(frame));
}

bool VideoEngineInstance::activeSeeks() const {
    return !_seeks.empty() || !_landing.empty();
}

bool VideoEngineInstance::playsOrWillPlay() const {
    // As it plays, or as the last play or pause still under way asked.
    return _pauseChanges.empty() ? _playing : !_pauseChanges.rbegin()->second.pause;
}

void VideoEngineInstance::swappedIn(qint64 target, qint64 position, std::vector<tessa::MethodResult> results) {
    _position = position;
    _atEnd = false;
    _lastSeekTarget = target;
    _runFrom = position;
    // Seeks of the old core still under way went to the same target: they end here.
    for (auto& seek : _seeks) results.push_back(seek.result);
    _seeks.clear();
    for (auto& [id, list] : _landing)
        for (auto& r : list) results.push_back(r);
    _landing.clear();
    sendValue();
    for (const auto& r : results) r.success(currentValue());
}

QVariantMap VideoEngineInstance::currentValue() {
    using namespace contract::key;
    return {{kPlayerId, _playerId}, {kSeq, ++_seq},         {kDuration, _duration},
            {kPosition, _position}, {kIsPlaying, _playing}, {kIsInitialized, _initialized},
            {kWidth, _width},       {kHeight, _height}};
}

void VideoEngineInstance::sendValue() {
    _sinceLastReport.restart();
    tessa::EventSink(contract::kEvents).send(currentValue());
}

}  // namespace host

// The engine library's entry point, resolved by the plug-in when it loads the library.
extern "C" Q_DECL_EXPORT host::VideoEngineCore* tessa_create_video_engine_core(
    qint64 playerId, const QString& path, std::shared_ptr<tessa::Texture> texture) {
    return new host::VideoEngineInstance(playerId, path, std::move(texture));
}

extern "C" Q_DECL_EXPORT void tessa_video_engine_figures(qint64 textureId, host::VideoEngineFigures* figures) {
    *figures = host::mpv::Figures::read(textureId);
}
