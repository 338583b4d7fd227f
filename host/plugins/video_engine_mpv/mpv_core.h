#pragma once

#include <QImage>
#include <QSize>
#include <QString>
#include <memory>

struct mpv_handle;
struct mpv_render_context;

namespace host::mpv {

// One reply_userdata value per observed property; requests count from 1000, above them all.
enum Property : quint64 { kTimePos = 1, kPause, kDuration, kEofReached, kVideoParams, kSpeed, kAvsync, kMute };

// Who hears a core: mpv calls both from its own threads, so each must only queue a call to the
// thread that owns the core.
struct Listener {
    void (*wakeup)(void* context) = nullptr;  // events are waiting
    void (*update)(void* context) = nullptr;  // a new frame may be there
    void* context = nullptr;
};

// One libmpv core with its software render context.
class MpvCore {
public:
    // A core with the engine's options (muted when it must never be heard while it waits), or
    // null with the reason in `error`. Blocks for a while: never on a thread whose core plays.
    static std::unique_ptr<MpvCore> make(bool muted, QString* error);
    // Detaches, then frees the render context and terminates the core on a pool thread: both
    // wait for mpv's threads.
    ~MpvCore();
    MpvCore(const MpvCore&) = delete;
    MpvCore& operator=(const MpvCore&) = delete;

    mpv_handle* handle() const { return _handle; }

    // Observes the engine's properties and calls `listener` from now on.
    void attach(const Listener& listener);
    // Nothing of the core calls back any more.
    void detach();

    // Whether mpv has a new frame since the last render.
    bool hasNewFrame();
    // Renders the current frame at `size` in device pixels ("bgr0", the byte order of
    // Format_RGB32 here), never sleeping until its display time: this core's events wait behind
    // a render. A null image when mpv refuses.
    QImage render(QSize size);

    // What mpv reported for the core's mute and pause properties: it is heard while it plays
    // unmuted (a new core counts as neither until it reports).
    void noteMuted(bool muted);
    void notePaused(bool paused);

    // Cores alive in this process, including those still being destroyed.
    static int live();
    // Cores of this process that mpv reports playing unmuted: never more than one per video.
    static int heard();

private:
    MpvCore(mpv_handle* handle, mpv_render_context* render) : _handle(handle), _render(render) {}

    mpv_handle* _handle;
    mpv_render_context* _render;
    bool _attached = false;
    void noteHeard();

    bool _muted = true;
    bool _paused = true;
    bool _heard = false;
};

}  // namespace host::mpv
