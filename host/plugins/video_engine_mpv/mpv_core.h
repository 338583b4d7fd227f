#pragma once

#include <QImage>
#include <QSize>
#include <QString>
#include <memory>

struct mpv_handle;
struct mpv_render_context;

namespace host::mpv {

class MpvRequests;
struct Figures;

// One reply_userdata value per observed property; requests count from 1000, above them all.
enum Property : quint64 { kTimePos = 1, kPause, kDuration, kEofReached, kVideoParams, kSpeed, kAvsync, kMute };

// A property's value as mpv reported it; each accessor is null unless the value is of its kind.
struct PropertyValue {
    const void* data = nullptr;
    int format = 0;  // MPV_FORMAT_NONE when there is no value

    const double* number() const;
    const int* flag() const;
};

// What a core's events are to the one who drives it (the instance for the active core, a standby
// for its own). mpv's replies to requests never come here: they go to the requests.
class CoreEvents {
public:
    virtual void propertyChanged(Property property, PropertyValue value) = 0;
    virtual void fileLoaded() {}
    virtual void playbackRestarted() = 0;
    // The file was closed: `failed` when it could not be read, with mpv's error code.
    virtual void fileEnded(bool failed, int error) = 0;
    // Whether to read on: a handler may leave its core unfit to be read any further.
    virtual bool reading() const { return true; }

protected:
    ~CoreEvents() = default;
};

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
    // null with the reason in `error`. It counts in `figures` from now until it is destroyed.
    // Blocks for a while: never on a thread whose core plays.
    static std::unique_ptr<MpvCore> make(bool muted, std::shared_ptr<Figures> figures, QString* error);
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

    // Reads the events waiting on the core in `core` until there are none, `core` holds no core
    // or `events` stops reading. Replies go to `requests`, mute and pause are noted for the
    // figures, everything else goes to `events`. `core` is looked at again after each event: a
    // handler may release the core there or put another in its place, whose events come next.
    static void pump(const std::unique_ptr<MpvCore>& core, MpvRequests& requests, CoreEvents& events);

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

private:
    MpvCore(mpv_handle* handle, mpv_render_context* render, std::shared_ptr<Figures> figures);

    mpv_handle* _handle;
    mpv_render_context* _render;
    std::shared_ptr<Figures> _figures;
    bool _attached = false;
    void noteHeard();

    bool _muted = true;
    bool _paused = true;
    bool _heard = false;
};

}  // namespace host::mpv
