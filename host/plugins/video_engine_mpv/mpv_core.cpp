/*
 * Wraps one mpv instance and its software render context, from creation to destruction on a pool
 * thread. make builds a core, attach subscribes a listener to its properties and wakeups, and pump
 * then drains the event queue, passing replies to the requests and the rest to CoreEvents.
 * hasNewFrame and render turn mpv's picture into a QImage. Along the way the core keeps its share
 * of the common figures right: one live core until mpv is really gone, and one heard core while it
 * is neither muted nor paused.
 */
#include "mpv_core.h"

#include <mpv/client.h>
#include <mpv/render.h>

#include <QThreadPool>

#include "engine_figures.h"
#include "mpv_options.h"
#include "mpv_requests.h"

namespace host::mpv {

namespace {
// The ids attach observes under, which come back as reply_userdata on each change. A property
// added to attach belongs here too, or detach would leave it observed.
constexpr Property kProperties[] = {kTimePos, kPause, kDuration, kEofReached, kVideoParams, kSpeed, kAvsync, kMute};
}  // namespace

// Null when the value has another format or none, as when mpv reports a property that is currently
// unavailable; callers have to check before reading.
const double* PropertyValue::number() const {
    return format == MPV_FORMAT_DOUBLE && data ? static_cast<const double*>(data) : nullptr;
}

const int* PropertyValue::flag() const {
    return format == MPV_FORMAT_FLAG && data ? static_cast<const int*>(data) : nullptr;
}

MpvCore::MpvCore(mpv_handle* handle, mpv_render_context* render, std::shared_ptr<Figures> figures)
    : _handle(handle), _render(render), _figures(std::move(figures)) {}

std::unique_ptr<MpvCore> MpvCore::make(bool muted, std::shared_ptr<Figures> figures, QString* error) {
    mpv_handle* handle = mpv_create();
    if (!handle) {
        *error = QStringLiteral("mpv_create failed");
        return nullptr;
    }
    setEngineOptions(handle);
    // Set before mpv_initialize, so a muted core starts out silent instead of being muted a moment
    // later.
    if (muted) mpv_set_option_string(handle, "mute", "yes");
    // Counted before anything can fail, so each failure path has to take it back once: directly
    // when mpv_initialize fails, through the destructor's pool job once an MpvCore owns the
    // handle.
    ++figures->liveCores;
    if (mpv_initialize(handle) < 0) {
        *error = QStringLiteral("mpv_initialize failed");
        mpv_terminate_destroy(handle);
        --figures->liveCores;
        return nullptr;
    }
    mpv_render_param params[] = {{MPV_RENDER_PARAM_API_TYPE, const_cast<char*>(MPV_RENDER_API_TYPE_SW)},
                                 {MPV_RENDER_PARAM_INVALID, nullptr}};
    mpv_render_context* render = nullptr;
    if (mpv_render_context_create(&render, handle, params) < 0) {
        *error = QStringLiteral("mpv_render_context_create failed");
        std::unique_ptr<MpvCore>(new MpvCore(handle, nullptr, std::move(figures)));  // destroyed in the background
        return nullptr;
    }
    return std::unique_ptr<MpvCore>(new MpvCore(handle, render, std::move(figures)));
}

MpvCore::~MpvCore() {
    noteMuted(true);  // no longer counted: nothing reports on it any more
    detach();
    // mpv_terminate_destroy waits for the player to shut down, so it runs off the calling thread.
    // The job captures copies because this object is gone by then, and its share of the figures
    // keeps the counter alive. The render context has to be freed before the handle it was made
    // from.
    QThreadPool::globalInstance()->start([render = _render, handle = _handle, figures = _figures] {
        if (render) mpv_render_context_free(render);
        mpv_terminate_destroy(handle);
        --figures->liveCores;
    });
}

// mpv calls both callbacks from threads of its own, so they should only signal, not call back into
// mpv. `listener.context` has to stay valid until detach.
void MpvCore::attach(const Listener& listener) {
    mpv_observe_property(_handle, kTimePos, "time-pos", MPV_FORMAT_DOUBLE);
    mpv_observe_property(_handle, kPause, "pause", MPV_FORMAT_FLAG);
    mpv_observe_property(_handle, kDuration, "duration", MPV_FORMAT_DOUBLE);
    mpv_observe_property(_handle, kEofReached, "eof-reached", MPV_FORMAT_FLAG);
    mpv_observe_property(_handle, kVideoParams, "video-params", MPV_FORMAT_NODE);
    mpv_observe_property(_handle, kSpeed, "speed", MPV_FORMAT_DOUBLE);
    // Only for the engine's figures: how far mpv finds the picture from the sound, each frame.
    mpv_observe_property(_handle, kAvsync, "avsync", MPV_FORMAT_DOUBLE);
    // For the figures too: the cores mpv would let be heard.
    mpv_observe_property(_handle, kMute, "mute", MPV_FORMAT_FLAG);
    mpv_set_wakeup_callback(_handle, listener.wakeup, listener.context);
    mpv_render_context_set_update_callback(_render, listener.update, listener.context);
    _attached = true;
}

// May be called again or on a core that was never attached, such as one whose render context
// failed: `_attached` is then false and the null `_render` is not touched.
void MpvCore::detach() {
    if (!_attached) return;
    _attached = false;
    for (quint64 property : kProperties) mpv_unobserve_property(_handle, property);
    mpv_set_wakeup_callback(_handle, nullptr, nullptr);
    mpv_render_context_set_update_callback(_render, nullptr, nullptr);
}

// Takes the owning pointer by reference and looks at it again before each event, because a handler
// may reset or swap the core. For the same reason the handler call comes last in each case:
// afterwards the event, whose memory belongs to the core that sent it, may no longer exist.
void MpvCore::pump(const std::unique_ptr<MpvCore>& core, MpvRequests& requests, CoreEvents& events) {
    while (core && events.reading()) {
        // A timeout of 0 never waits; an empty queue gives MPV_EVENT_NONE, which ends the loop.
        const mpv_event* event = mpv_wait_event(core->handle(), 0);
        switch (event->event_id) {
            case MPV_EVENT_NONE:
                return;
            case MPV_EVENT_PROPERTY_CHANGE: {
                const auto* property = static_cast<const mpv_event_property*>(event->data);
                const PropertyValue value{property->data, property->format};
                // Noted before propertyChanged, while `core` is still the one that sent the event.
                // A flag without a value leaves the last known state as it is.
                if (const int* flag = value.flag()) {
                    if (event->reply_userdata == kMute) core->noteMuted(*flag);
                    if (event->reply_userdata == kPause) core->notePaused(*flag);
                }
                events.propertyChanged(Property(event->reply_userdata), value);
                break;
            }
            case MPV_EVENT_COMMAND_REPLY:
            case MPV_EVENT_SET_PROPERTY_REPLY:
            case MPV_EVENT_GET_PROPERTY_REPLY:
                // Requests of either kind of core: after a swap, a reply comes from the other one.
                requests.answer(*event);
                break;
            case MPV_EVENT_FILE_LOADED:
                events.fileLoaded();
                break;
            case MPV_EVENT_PLAYBACK_RESTART:
                events.playbackRestarted();
                break;
            case MPV_EVENT_END_FILE: {
                const auto* end = static_cast<const mpv_event_end_file*>(event->data);
                // The error code only has a meaning when the reason is an error.
                events.fileEnded(end->reason == MPV_END_FILE_REASON_ERROR, end->error);
                break;
            }
            case MPV_EVENT_SHUTDOWN:
            case MPV_EVENT_LOG_MESSAGE:
            case MPV_EVENT_START_FILE:
            case MPV_EVENT_CLIENT_MESSAGE:
            case MPV_EVENT_VIDEO_RECONFIG:
            case MPV_EVENT_AUDIO_RECONFIG:
            case MPV_EVENT_SEEK:
            case MPV_EVENT_QUEUE_OVERFLOW:
            case MPV_EVENT_HOOK:
                break;
        }
    }
}

// mpv expects this call after an update callback. Other bits may be set without a new frame, so
// only the frame bit counts.
bool MpvCore::hasNewFrame() {
    return mpv_render_context_update(_render) & MPV_RENDER_UPDATE_FRAME;
}

QImage MpvCore::render(QSize size) {
    // On a little-endian machine Format_RGB32 lies in memory as blue, green, red and an unused
    // byte, which is what "bgr0" writes. The stride comes from the image: 100 pixels wide makes
    // 400 bytes per line.
    QImage frame(size, QImage::Format_RGB32);
    int sw[2] = {size.width(), size.height()};
    size_t stride = size_t(frame.bytesPerLine());
    // Zero makes mpv render at once instead of holding the calling thread until the frame's
    // display time.
    int noBlock = 0;
    mpv_render_param params[] = {{MPV_RENDER_PARAM_SW_SIZE, sw},
                                 {MPV_RENDER_PARAM_SW_FORMAT, const_cast<char*>("bgr0")},
                                 {MPV_RENDER_PARAM_SW_STRIDE, &stride},
                                 {MPV_RENDER_PARAM_SW_POINTER, frame.bits()},
                                 {MPV_RENDER_PARAM_BLOCK_FOR_TARGET_TIME, &noBlock},
                                 {MPV_RENDER_PARAM_INVALID, nullptr}};
    // A failed render gives a null image, which callers can tell by isNull.
    if (mpv_render_context_render(_render, params) < 0) return {};
    return frame;
}

void MpvCore::noteMuted(bool muted) {
    _muted = muted;
    noteHeard();
}

void MpvCore::notePaused(bool paused) {
    _paused = paused;
    noteHeard();
}

void MpvCore::noteHeard() {
    const bool heard = !_muted && !_paused;
    // Only a change touches the shared counter, so a core adds at most 1 to it. Playing unmuted it
    // counts 1; pausing takes that back, and the destructor's noteMuted then changes nothing more.
    if (_heard == heard) return;
    _heard = heard;
    _figures->heardCores += _heard ? 1 : -1;
}

}  // namespace host::mpv
