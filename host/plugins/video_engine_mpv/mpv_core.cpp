/*
 * Builds a libmpv handle with a software render context, connects both to a listener's callbacks,
 * renders frames into images and tears the pair down on a pool thread. A core is obtained through
 * make(), then attach() starts observation and callbacks, and detach() or the destructor ends
 * them. Two process-wide atomic counters are shared between cores: one spans a handle's life from
 * just before initialization until termination has finished, the other follows the mute and pause
 * states passed in through the note methods.
 */
#include "mpv_core.h"

#include <mpv/client.h>
#include <mpv/render.h>

#include <QThreadPool>
#include <atomic>

#include "mpv_options.h"

namespace host::mpv {

namespace {
std::atomic<int> liveCores{0};
std::atomic<int> heardCores{0};
// Must match what attach() observes: detach() unobserves by these ids, so a property left out here
// would keep reporting afterwards.
constexpr Property kProperties[] = {kTimePos, kPause, kDuration, kEofReached, kVideoParams, kSpeed, kAvsync, kMute};
}  // namespace

std::unique_ptr<MpvCore> MpvCore::make(bool muted, QString* error) {
    mpv_handle* handle = mpv_create();
    if (!handle) {
        *error = QStringLiteral("mpv_create failed");
        return nullptr;
    }
    setEngineOptions(handle);
    if (muted) mpv_set_option_string(handle, "mute", "yes");
    // Counted before initialization so that the failure branch below and the destructor each take
    // back exactly one.
    ++liveCores;
    if (mpv_initialize(handle) < 0) {
        *error = QStringLiteral("mpv_initialize failed");
        mpv_terminate_destroy(handle);
        --liveCores;
        return nullptr;
    }
    mpv_render_param params[] = {{MPV_RENDER_PARAM_API_TYPE, const_cast<char*>(MPV_RENDER_API_TYPE_SW)},
                                 {MPV_RENDER_PARAM_INVALID, nullptr}};
    mpv_render_context* render = nullptr;
    if (mpv_render_context_create(&render, handle, params) < 0) {
        *error = QStringLiteral("mpv_render_context_create failed");
        // With no render context and nothing attached, the destructor skips both and only
        // terminates the handle and lowers the count.
        std::unique_ptr<MpvCore>(new MpvCore(handle, nullptr));  // destroyed in the background
        return nullptr;
    }
    return std::unique_ptr<MpvCore>(new MpvCore(handle, render));
}

MpvCore::~MpvCore() {
    noteMuted(true);  // no longer counted: nothing reports on it any more
    detach();
    // The pointers are captured by value because the object is gone by the time the task runs.
    // libmpv requires the render context to be freed before its core is terminated.
    QThreadPool::globalInstance()->start([render = _render, handle = _handle] {
        if (render) mpv_render_context_free(render);
        mpv_terminate_destroy(handle);
        --liveCores;
    });
}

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

void MpvCore::detach() {
    if (!_attached) return;
    _attached = false;
    for (quint64 property : kProperties) mpv_unobserve_property(_handle, property);
    mpv_set_wakeup_callback(_handle, nullptr, nullptr);
    mpv_render_context_set_update_callback(_render, nullptr, nullptr);
}

bool MpvCore::hasNewFrame() {
    return mpv_render_context_update(_render) & MPV_RENDER_UPDATE_FRAME;
}

QImage MpvCore::render(QSize size) {
    QImage frame(size, QImage::Format_RGB32);
    int sw[2] = {size.width(), size.height()};
    // The row length comes from the image, so mpv writes rows where QImage expects them: 1280
    // pixels of 4 bytes give 5120.
    size_t stride = size_t(frame.bytesPerLine());
    int noBlock = 0;
    mpv_render_param params[] = {{MPV_RENDER_PARAM_SW_SIZE, sw},
                                 {MPV_RENDER_PARAM_SW_FORMAT, const_cast<char*>("bgr0")},
                                 {MPV_RENDER_PARAM_SW_STRIDE, &stride},
                                 {MPV_RENDER_PARAM_SW_POINTER, frame.bits()},
                                 {MPV_RENDER_PARAM_BLOCK_FOR_TARGET_TIME, &noBlock},
                                 {MPV_RENDER_PARAM_INVALID, nullptr}};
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

// Only a change moves the shared counter. A new core that reports unmuted is still paused, so
// nothing happens; reporting unpaused then adds one, and muting takes it back once, however often
// it is repeated.
void MpvCore::noteHeard() {
    const bool heard = !_muted && !_paused;
    if (_heard == heard) return;
    _heard = heard;
    heardCores += _heard ? 1 : -1;
}

int MpvCore::live() {
    return liveCores;
}

int MpvCore::heard() {
    return heardCores;
}

}  // namespace host::mpv
