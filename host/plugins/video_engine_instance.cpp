/*
 * Plays one video through libmpv and draws its frames in software into a texture. Commands,
 * property reads and pause changes go out asynchronously under a request id; the caller's result
 * is kept until the matching reply or playback event arrives and is then answered with a snapshot
 * of the state. mpv's callbacks merely queue calls to this object, so events and rendering are
 * handled in its own thread's event loop. The order is start, then initialize, then playback
 * calls; release answers what is pending and gives the engine up.
 */
#include "video_engine_instance.h"

#include <mpv/client.h>
#include <mpv/render.h>
#include <tessa/engine/event_stream.h>

#include <QCoreApplication>
#include <QFileInfo>
#include <QImage>
#include <QMetaObject>
#include <QThreadPool>
#include <algorithm>
#include <cmath>

#include "video_engine_plugin.h"

namespace host {

namespace {

// One reply_userdata value per observed property; requests count up from 1000.
enum Property : quint64 { kTimePos = 1, kPause, kDuration, kEofReached, kVideoParams };

// While playing, the position is reported at most this often (the engine re-reads it
// every frame; subscribers only need whole seconds).
constexpr qint64 kReportIntervalMs = 100;

// mpv calls this from its own threads and does not allow its API to be used inside. The queued
// call moves the work to the object's thread, and Qt drops it if the object is destroyed first.
void onWakeup(void* context) {
    QMetaObject::invokeMethod(static_cast<VideoEngineInstance*>(context), &VideoEngineInstance::drainEvents,
                              Qt::QueuedConnection);
}

// The same hand-over for the render context, whose functions must not be called from its update
// callback either.
void onRenderUpdate(void* context) {
    QMetaObject::invokeMethod(static_cast<VideoEngineInstance*>(context), &VideoEngineInstance::renderFrame,
                              Qt::QueuedConnection);
}

void setOption(mpv_handle* core, const char* name, const char* value) {
    mpv_set_option_string(core, name, value);
}

}  // namespace

// Just stores its arguments; the engine does not exist until start.
VideoEngineInstance::VideoEngineInstance(qint64 playerId, QString path, std::shared_ptr<tessa::Texture> texture)
    : _playerId(playerId), _path(std::move(path)), _texture(std::move(texture)) {}

VideoEngineInstance::~VideoEngineInstance() {
    // Does nothing if release was already called.
    release();
}

// Builds the core, then its render context, and answers at once; the file is not opened until
// initialize. After a failure part way, the handles made so far stay for release to free, and
// initialize answers "no engine" because one of the two is missing.
void VideoEngineInstance::start(const tessa::MethodResult& result, qint64 textureId) {
    _core = mpv_create();
    if (!_core) {
        result.error(QStringLiteral("engine"), QStringLiteral("mpv_create failed"));
        return;
    }
    // Frames go to the render context instead of a window of mpv's own. The options are set before
    // mpv_initialize because some of them, such as config and load-scripts, have an effect only
    // then.
    setOption(_core, "vo", "libmpv");
    setOption(_core, "keep-open", "yes");  // the end pauses on the last frame
    setOption(_core, "hr-seek", "yes");    // seeks land on the exact target
    setOption(_core, "pause", "yes");      // nothing plays before the controller says so
    if (qEnvironmentVariable("TESSA_AUDIO_NULL") == QLatin1String("1")) setOption(_core, "ao", "null");
    // The file's content must not make the engine read other files or the network: no user
    // configuration or scripts, no playlists, only the MP4 demuxer, only local files.
    setOption(_core, "config", "no");
    setOption(_core, "load-scripts", "no");
    setOption(_core, "ytdl", "no");
    setOption(_core, "input-default-bindings", "no");
    setOption(_core, "input-vo-keyboard", "no");
    setOption(_core, "osc", "no");
    setOption(_core, "sub-auto", "no");
    setOption(_core, "audio-file-auto", "no");
    setOption(_core, "demuxer", "lavf");
    setOption(_core, "demuxer-lavf-format", "mp4");
    setOption(_core, "demuxer-lavf-o", "protocol_whitelist=file");
    setOption(_core, "hwdec", "no");
    setOption(_core, "terminal", "no");
    if (mpv_initialize(_core) < 0) {
        result.error(QStringLiteral("engine"), QStringLiteral("mpv_initialize failed"));
        return;
    }

    // The first argument after the core comes back as reply_userdata and tells
    // handlePropertyChange which property changed. mpv also reports each one's initial value;
    // those are ignored until initialisation is done.
    mpv_observe_property(_core, kTimePos, "time-pos", MPV_FORMAT_DOUBLE);
    mpv_observe_property(_core, kPause, "pause", MPV_FORMAT_FLAG);
    mpv_observe_property(_core, kDuration, "duration", MPV_FORMAT_DOUBLE);
    mpv_observe_property(_core, kEofReached, "eof-reached", MPV_FORMAT_FLAG);
    mpv_observe_property(_core, kVideoParams, "video-params", MPV_FORMAT_NODE);
    mpv_set_wakeup_callback(_core, onWakeup, this);

    mpv_render_param params[] = {{MPV_RENDER_PARAM_API_TYPE, const_cast<char*>(MPV_RENDER_API_TYPE_SW)},
                                 {MPV_RENDER_PARAM_INVALID, nullptr}};
    if (mpv_render_context_create(&_render, _core, params) < 0) {
        // A null context is what render, renderFrame, initialize and release test for.
        _render = nullptr;
        result.error(QStringLiteral("engine"), QStringLiteral("mpv_render_context_create failed"));
        return;
    }
    mpv_render_context_set_update_callback(_render, onRenderUpdate, this);
    // While paused no new frame comes, so a change of size has to trigger the redraw itself.
    connect(_texture.get(), &tessa::Texture::displaySizeChanged, this, &VideoEngineInstance::render);
    _sinceLastReport.start();
    result.success(QVariantMap{{QStringLiteral("playerId"), _playerId}, {QStringLiteral("textureId"), textureId}});
}

// Answers at once only on refusal or when already done. Otherwise the result waits in
// _initializing while the file loads, the first frame restarts playback and three property reads
// come back; finishInitialize or failInitialize then answers it.
void VideoEngineInstance::initialize(const tessa::MethodResult& result) {
    if (_initialized) {
        result.success(currentValue());
        return;
    }
    // There is room for one waiting result, so a second call during loading is refused instead of
    // replacing the first.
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
    // Before initialisation play, pause and seekTo answer with the unchanged state, not with an
    // error.
    if (!_initialized) {
        result.success(currentValue());
        return;
    }
    // The seek to zero is sent before the unpause. Clearing _atEnd lets position reports in again,
    // and _restartRequest keeps a late end report of the old run from being taken for the new one.
    if (_atEnd || _position >= _duration) {
        // From the end, playback starts again at zero.
        _restartRequest = commandAsync({"seek", "0", "absolute+exact"});
        _atEnd = false;
        _position = 0;
    }
    // The result is filed under the request id and answered in handleReply once mpv has made the
    // change.
    _pauseChanges.emplace(setPauseAsync(false), PauseChange{false, result});
}

void VideoEngineInstance::pause(const tessa::MethodResult& result) {
    if (!_initialized) {
        result.success(currentValue());
        return;
    }
    _pauseChanges.emplace(setPauseAsync(true), PauseChange{true, result});
}

void VideoEngineInstance::seekTo(qint64 position, const tessa::MethodResult& result) {
    if (!_initialized) {  // ignored before initialisation
        result.success(currentValue());
        return;
    }
    // A target outside the video is moved to its nearest edge: -5 becomes 0, and anything past the
    // duration becomes the duration.
    const qint64 target = std::clamp<qint64>(position, 0, _duration);
    if (target == _duration && _atEnd) {  // already there; mpv would not restart
        _position = _duration;
        result.success(currentValue());
        return;
    }
    // mpv takes seconds as text: 1500000 microseconds become "1.500000".
    const QByteArray seconds = QByteArray::number(double(target) / 1e6, 'f', 6);
    const quint64 request = commandAsync({"seek", seconds.constData(), "absolute+exact"});
    _atEnd = false;
    _lastSeekTarget = target;
    // Not yet accepted: a playback restart that arrives before mpv's reply belongs to something
    // earlier and must not complete this seek.
    _seeks.push_back(PendingSeek{request, false, result});
}

// First cuts off everything that could call back into this object, then answers each waiting
// result, and finally gives the handles away. A second call returns at once because _core is null
// by then.
void VideoEngineInstance::release() {
    if (!_core) return;
    for (quint64 property : {kTimePos, kPause, kDuration, kEofReached, kVideoParams})
        mpv_unobserve_property(_core, property);
    mpv_set_wakeup_callback(_core, nullptr, nullptr);
    if (_render) mpv_render_context_set_update_callback(_render, nullptr, nullptr);
    disconnect(_texture.get(), nullptr, this, nullptr);

    const auto released = QStringLiteral("released");
    if (_initializing) failInitialize(QStringLiteral("released before it was initialised"));
    for (auto& seek : _seeks) seek.result.error(released, QStringLiteral("released during a seek"));
    _seeks.clear();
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

    // Freeing the render context and terminating the core wait for mpv's threads: not here.
    QThreadPool::globalInstance()->start([render = _render, core = _core] {
        if (render) mpv_render_context_free(render);
        mpv_terminate_destroy(core);
    });
    // Calls already queued by the callbacks may still arrive; they find null here and return.
    _render = nullptr;
    _core = nullptr;
    // The texture is a UI-thread object: its last reference must go there.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [texture = std::move(_texture)] {}, Qt::QueuedConnection);
}

void VideoEngineInstance::drainEvents() {
    // One wakeup can stand for several events, so the queue is read until mpv reports none. A zero
    // timeout keeps the call from waiting. _core is tested each time round because handling an
    // event may lead to a release.
    while (_core) {
        mpv_event* event = mpv_wait_event(_core, 0);
        if (event->event_id == MPV_EVENT_NONE) break;
        handleEvent(*event);
    }
}

// The event's data lasts only until the next mpv_wait_event, so the handlers read what they need
// from it right away.
void VideoEngineInstance::handleEvent(const mpv_event& event) {
    switch (event.event_id) {
        case MPV_EVENT_PROPERTY_CHANGE: {
            const auto* property = static_cast<const mpv_event_property*>(event.data);
            handlePropertyChange(event.reply_userdata, property->data, property->format);
            break;
        }
        // Here reply_userdata is a request id, not one of the Property values.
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
            // After initialisation the end of a file needs no action here; the end of playback is
            // taken from eof-reached.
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
    // mpv sends format NONE when a property has no value at the moment. Otherwise the data has the
    // type asked for when observing: double for times, int for flags.
    const bool available = format != MPV_FORMAT_NONE && data;
    switch (property) {
        case kTimePos: {
            // At the end the position is held at the duration; a late report would pull it back to
            // the start of the last frame.
            if (!available || !_initialized || _atEnd) return;
            const qint64 position = std::clamp<qint64>(toMicroseconds(*static_cast<const double*>(data)), 0, _duration);
            if (position == _position) return;
            _position = position;
            // The position is stored each time; only the event is held back. At 25 frames a second
            // the changes come 40 ms apart, so about every third one, at 120 ms, is sent. While
            // not playing, each change is sent.
            if (!_playing || _sinceLastReport.elapsed() >= kReportIntervalMs) sendValue();
            return;
        }
        case kPause: {
            if (!available || !_initialized) return;
            // The pause reply in handleReply may have recorded this change already; then there is
            // nothing new to send.
            const bool playing = !*static_cast<const int*>(data);
            if (playing == _playing) return;
            _playing = playing && !_atEnd;
            sendValue();
            return;
        }
        case kDuration:
            if (available && _initialized) {
                const qint64 duration = toMicroseconds(*static_cast<const double*>(data));
                // A zero or unknown duration would make every position clamp to 0, so the last
                // good value is kept.
                if (duration > 0 && duration != _duration) {
                    _duration = duration;
                    sendValue();
                }
            }
            return;
        case kEofReached:
            // Only reaching the end matters; play and seekTo clear _atEnd themselves.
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

// Finds the waiting request by its id, trying the initialisation reads, the restart, pause
// changes, position reads and seeks in turn. Ids come from one counter, so at most one of them
// matches.
void VideoEngineInstance::handleReply(quint64 requestId, int error, const void* data, int format) {
    // The three reads that finish initialisation.
    for (int i = 0; i < 3; ++i) {
        // Zero marks a slot with no read outstanding.
        if (_initReads[i] != requestId || requestId == 0) continue;
        _initReads[i] = 0;
        if (!_initializing) return;
        // One missing value fails the whole initialisation: a file with sound alone has no video
        // size.
        if (error < 0 || format == MPV_FORMAT_NONE || !data) {
            failInitialize(QStringLiteral("cannot open as a video: no video track"));
            return;
        }
        if (i == 0) _initDuration = *static_cast<const double*>(data);
        if (i == 1) _initWidth = *static_cast<const int64_t*>(data);
        if (i == 2) _initHeight = *static_cast<const int64_t*>(data);
        // The replies are counted, so their order does not matter.
        if (--_initReadsLeft == 0) finishInitialize();
        return;
    }
    // The rewind has been answered, so end reports count again from here, even if the seek failed.
    if (requestId == _restartRequest) {
        _restartRequest = 0;
        return;
    }
    if (auto change = _pauseChanges.find(requestId); change != _pauseChanges.end()) {
        // Copied out first, because erasing the entry destroys it.
        const tessa::MethodResult result = change->second.result;
        const bool paused = change->second.pause;
        _pauseChanges.erase(change);
        if (error < 0) {
            result.error(QStringLiteral("engine"), QString::fromUtf8(mpv_error_string(error)));
            return;
        }
        // Equal values mean the state does not yet match the request: a pause (true) while
        // _playing is true sets it to false and sends an event. If the property change came first,
        // _playing is already false and no second event goes out.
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
        // If the read failed, the old position stays and the seeks are still answered with
        // success.
        if (error >= 0 && format == MPV_FORMAT_DOUBLE && data && !_atEnd)
            _position = std::clamp<qint64>(toMicroseconds(*static_cast<const double*>(data)), 0, _duration);
        // A seek to the end stops on the last frame, which starts before the end: the
        // position is the duration there, as at the end of playback.
        if (_lastSeekTarget == _duration) {
            _position = _duration;
            _atEnd = true;
        }
        // The event goes out before the replies, and each snapshot takes its own sequence number.
        sendValue();
        for (const auto& r : results) r.success(currentValue());
        return;
    }
    for (auto it = _seeks.begin(); it != _seeks.end(); ++it) {
        if (it->requestId != requestId) continue;
        if (error < 0) {
            it->result.error(QStringLiteral("seek-failed"), QString::fromUtf8(mpv_error_string(error)));
            _seeks.erase(it);
        } else {
            // Accepted means mpv took the command, not that it has arrived. The answer waits for
            // the playback restart or the end of the file.
            it->accepted = true;
        }
        return;
    }
    // The loadfile command itself failing ends initialisation too.
    if (error < 0 && _initializing && !_fileLoaded)
        failInitialize(QStringLiteral("cannot open as a video: ") + QString::fromUtf8(mpv_error_string(error)));
}

// mpv sends this when playback is ready after a load and again after a seek, so the same event
// finishes initialisation or completes seeks.
void VideoEngineInstance::onPlaybackRestart() {
    if (_initializing) {
        // A further restart while the reads are under way must not issue them again, which would
        // overwrite the ids being waited for.
        if (!_fileLoaded || _initReadsLeft > 0) return;
        // The first frame is decoded: what the file holds can be read now.
        _initReadsLeft = 3;
        _initReads[0] = getPropertyAsync("duration", MPV_FORMAT_DOUBLE);
        // dw and dh are the display size, with the pixel aspect ratio applied, not the coded size.
        _initReads[1] = getPropertyAsync("video-params/dw", MPV_FORMAT_INT64);
        _initReads[2] = getPropertyAsync("video-params/dh", MPV_FORMAT_INT64);
        return;
    }
    // Seeks accepted so far are complete: read where playback stands, then answer them.
    std::vector<tessa::MethodResult> done;
    // One restart may complete several seeks; they share a single position read. Seeks not yet
    // accepted stay in the list for a later restart.
    for (auto& seek : _seeks)
        if (seek.accepted) done.push_back(seek.result);
    std::erase_if(_seeks, [](const PendingSeek& s) { return s.accepted; });
    // Nothing to answer, for example after the rewind in play, which is not kept in _seeks.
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
    // Set before the event and the reply, so both already say the video is initialised.
    _initialized = true;
    // The result is taken out and the slot cleared before anyone is told, so code that reacts to
    // the event finds no initialisation pending.
    const tessa::MethodResult result = *_initializing;
    _initializing.reset();
    sendValue();
    result.success(currentValue());
    // Playback is paused at this point, so the picture is drawn now without waiting for another
    // frame.
    render();
}

// Several failure paths can lead here; the first one answers and later ones find nothing pending.
// Zeroing the read ids makes replies still on their way match no slot.
void VideoEngineInstance::failInitialize(const QString& message) {
    if (!_initializing) return;
    const tessa::MethodResult result = *_initializing;
    _initializing.reset();
    for (auto& id : _initReads) id = 0;
    _initReadsLeft = 0;
    result.error(QStringLiteral("not-a-video"), message);
}

void VideoEngineInstance::renderFrame() {
    if (!_render) return;
    // The update callback only says that something changed; this call tells whether it was a new
    // frame.
    const uint64_t flags = mpv_render_context_update(_render);
    if (flags & MPV_RENDER_UPDATE_FRAME) render();
}

void VideoEngineInstance::render() {
    if (!_render) return;
    // Every new frame is rendered, shown or not: mpv counts a frame as displayed only once it
    // is rendered, and holds back the start of playback (and so initialisation) until then.
    QSize size = _texture->displaySize();
    // Without a display size the frame is still rendered, at 16 by 16 to keep it cheap, and then
    // dropped below.
    const bool shown = !size.isEmpty();
    if (!shown) size = QSize(16, 16);
    // "bgr0" is the byte order of Format_RGB32 here: the window paints it without conversion.
    QImage frame(size, QImage::Format_RGB32);
    int sw[2] = {size.width(), size.height()};
    // mpv needs the row length in bytes: 400 for a picture 100 pixels wide at 4 bytes a pixel.
    size_t stride = size_t(frame.bytesPerLine());
    int noBlock = 0;  // events of this core wait behind a render: never sleep in it
    mpv_render_param params[] = {{MPV_RENDER_PARAM_SW_SIZE, sw},
                                 {MPV_RENDER_PARAM_SW_FORMAT, const_cast<char*>("bgr0")},
                                 {MPV_RENDER_PARAM_SW_STRIDE, &stride},
                                 {MPV_RENDER_PARAM_SW_POINTER, frame.bits()},
                                 {MPV_RENDER_PARAM_BLOCK_FOR_TARGET_TIME, &noBlock},
                                 {MPV_RENDER_PARAM_INVALID, nullptr}};
    // A failed or hidden render publishes nothing, so the texture is left as it was.
    if (mpv_render_context_render(_render, params) < 0 || !shown) return;
    _texture->publish(std::move(frame));
}

// Appends the null that ends mpv's argument list and returns the id under which the reply will
// come back.
quint64 VideoEngineInstance::commandAsync(std::initializer_list<const char*> args) {
    std::vector<const char*> argv(args);
    argv.push_back(nullptr);
    const quint64 id = _nextRequest++;
    mpv_command_async(_core, id, argv.data());
    return id;
}

quint64 VideoEngineInstance::getPropertyAsync(const char* name, int format) {
    const quint64 id = _nextRequest++;
    mpv_get_property_async(_core, id, name, mpv_format(format));
    return id;
}

quint64 VideoEngineInstance::setPauseAsync(bool pause) {
    const quint64 id = _nextRequest++;
    // MPV_FORMAT_FLAG is read as an int, not a bool. mpv copies the value, so a local variable is
    // enough.
    int flag = pause ? 1 : 0;
    mpv_set_property_async(_core, id, "pause", MPV_FORMAT_FLAG, &flag);
    return id;
}

// Each call raises the sequence number, so snapshots that reach a receiver through events and
// through replies can be put in order. Calling it without sending the result leaves a gap.
QVariantMap VideoEngineInstance::currentValue() {
    return {{QStringLiteral("playerId"), _playerId}, {QStringLiteral("seq"), ++_seq},
            {QStringLiteral("duration"), _duration}, {QStringLiteral("position"), _position},
            {QStringLiteral("isPlaying"), _playing}, {QStringLiteral("isInitialized"), _initialized},
            {QStringLiteral("width"), _width},       {QStringLiteral("height"), _height}};
}

void VideoEngineInstance::sendValue() {
    // Any event restarts the interval, not just a position report, since each one carries the
    // position.
    _sinceLastReport.restart();
    tessa::EventSink(QString::fromLatin1(VideoEnginePlugin::kEvents)).send(currentValue());
}

qint64 VideoEngineInstance::toMicroseconds(double seconds) const {
    // Rounding infinity or NaN to an integer has no defined result, so they count as 0. Otherwise
    // 12.5 seconds become 12500000.
    if (!std::isfinite(seconds)) return 0;
    return qint64(std::llround(seconds * 1e6));
}

}  // namespace host

// The engine library's entry point, resolved by the plug-in when it loads the library.
extern "C" Q_DECL_EXPORT host::VideoEngineCore* tessa_create_video_engine_core(
    qint64 playerId, const QString& path, std::shared_ptr<tessa::Texture> texture) {
    // The object has no Qt parent, so it belongs to the caller, who must call start before
    // anything can be played.
    return new host::VideoEngineInstance(playerId, path, std::move(texture));
}
