/*
 * Plays one file through libmpv and paints its software-rendered frames in a widget. libmpv's
 * callbacks only queue work to the widget's thread, where drain() turns events into flags and
 * renderFrame() replaces the held image and requests a repaint. A caller clears a flag through
 * seek(), setPause() or arm(), then polls it while the event loop runs.
 */
#include "floor_player.h"

#include <QPainter>

#include "bench_common.h"
#include "mpv_options.h"

namespace bench {

FloorPlayer::FloorPlayer() {
    resize(kWidth, kHeight);
}

FloorPlayer::~FloorPlayer() {
    closeFile();
}

void FloorPlayer::open(const QByteArray& path, bool paused) {
    _core = mpv_create();
    // Exactly the engine's options: with others the floor would measure something else.
    host::mpv::setEngineOptions(_core);
    if (!paused) mpv_set_option_string(_core, "pause", "no");
    mpv_initialize(_core);
    // libmpv calls this from its own threads and forbids calling its API inside the callback,
    // hence the queued call.
    mpv_set_wakeup_callback(
        _core,
        [](void* self) {
            QMetaObject::invokeMethod(static_cast<FloorPlayer*>(self), &FloorPlayer::drain, Qt::QueuedConnection);
        },
        this);
    mpv_render_param params[] = {{MPV_RENDER_PARAM_API_TYPE, const_cast<char*>(MPV_RENDER_API_TYPE_SW)},
                                 {MPV_RENDER_PARAM_INVALID, nullptr}};
    mpv_render_context_create(&_render, _core, params);
    mpv_render_context_set_update_callback(
        _render,
        [](void* self) {
            QMetaObject::invokeMethod(static_cast<FloorPlayer*>(self), &FloorPlayer::renderFrame, Qt::QueuedConnection);
        },
        this);
    const char* command[] = {"loadfile", path.constData(), nullptr};
    mpv_command_async(_core, 0, command);
}

void FloorPlayer::closeFile() {
    if (!_core) return;
    // Callbacks go first, then the render context, which libmpv requires to be freed before its
    // core. Calls already queued find null pointers and return.
    mpv_set_wakeup_callback(_core, nullptr, nullptr);
    mpv_render_context_set_update_callback(_render, nullptr, nullptr);
    mpv_render_context_free(_render);
    mpv_terminate_destroy(_core);
    _core = nullptr;
    _render = nullptr;
    _frame = QImage();
}

void FloorPlayer::seek(double seconds) {
    _restarted = false;
    // Fixed notation with a dot in any locale: 1.5 becomes "1.500000".
    const QByteArray target = QByteArray::number(seconds, 'f', 6);
    const char* command[] = {"seek", target.constData(), "absolute+exact", nullptr};
    mpv_command_async(_core, 0, command);
}

void FloorPlayer::setPause(bool pause) {
    _pauseAccepted = false;
    int flag = pause;
    mpv_set_property_async(_core, 0, "pause", MPV_FORMAT_FLAG, &flag);
}

void FloorPlayer::arm() {
    _framesSinceArm = 0;
    _paintedSinceArm = false;
}

void FloorPlayer::drain() {
    // One wakeup may stand for several events, so the queue is emptied; the zero timeout keeps the
    // wait from blocking.
    while (_core) {
        mpv_event* event = mpv_wait_event(_core, 0);
        if (event->event_id == MPV_EVENT_NONE) break;
        if (event->event_id == MPV_EVENT_PLAYBACK_RESTART) _restarted = true;
        if (event->event_id == MPV_EVENT_SET_PROPERTY_REPLY) _pauseAccepted = true;
    }
}

void FloorPlayer::renderFrame() {
    if (!_render || !(mpv_render_context_update(_render) & MPV_RENDER_UPDATE_FRAME)) return;
    // RGB32 lies in little-endian memory as blue, green, red, unused, which matches "bgr0".
    QImage frame(kWidth, kHeight, QImage::Format_RGB32);
    int size[2] = {kWidth, kHeight};
    size_t stride = frame.bytesPerLine();
    // By default the render call may sleep until the frame's display time, which would stall this
    // thread.
    int noBlock = 0;
    mpv_render_param params[] = {{MPV_RENDER_PARAM_SW_SIZE, size},
                                 {MPV_RENDER_PARAM_SW_FORMAT, const_cast<char*>("bgr0")},
                                 {MPV_RENDER_PARAM_SW_STRIDE, &stride},
                                 {MPV_RENDER_PARAM_SW_POINTER, frame.bits()},
                                 {MPV_RENDER_PARAM_BLOCK_FOR_TARGET_TIME, &noBlock},
                                 {MPV_RENDER_PARAM_INVALID, nullptr}};
    mpv_render_context_render(_render, params);
    _frame = std::move(frame);
    ++_framesSinceArm;
    update();
}

void FloorPlayer::paintEvent(QPaintEvent*) {
    if (_frame.isNull()) return;
    QPainter(this).drawImage(0, 0, _frame);
    ++paints;
    // Repainting a frame rendered before arm() leaves the count at 0 and doesn't qualify.
    if (_framesSinceArm > 0) _paintedSinceArm = true;
    if (_paintListener) _paintListener(_frame);
}

}  // namespace bench
