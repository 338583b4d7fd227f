#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <memory>

#include "engine_figures.h"
#include "mpv_core.h"
#include "mpv_requests.h"

namespace host::mpv {

// A second core for the same file, paused and muted at a target. A repeat seeks there again:
// the cores swap, instead of decoding from the keyframe once more. It never paints into the
// texture and is never heard while it waits.
class Standby : private CoreEvents {
public:
    // `owner` is the instance: the thread the standby lives on, and the way back from the pool
    // thread that makes its core. `changed` is called when a core arrives or fails to. What it
    // does counts in the instance's `figures`.
    Standby(QObject* owner, MpvRequests& requests, Listener listener, QString path, std::shared_ptr<Figures> figures,
            std::function<void()> changed);
    ~Standby();
    Standby(const Standby&) = delete;
    Standby& operator=(const Standby&) = delete;

    // Goes to wait at `target`; makes a core first when there is none.
    void aim(qint64 target);
    // No longer needed where it waits. A core still decoding its way there is released at once:
    // it would take the CPU from the seek that comes now.
    void drop();
    // Destroys the core in the background; a core being made is dropped when it arrives.
    void release();
    // Nothing made on a pool thread reaches the owner any more.
    void close();

    // Waiting at `target`, its frame there decoded, and not at the end of the file.
    bool readyAt(qint64 target) const;
    // Sent to `target` and still on its way: it lands sooner than a seek that starts only now.
    bool onItsWayTo(qint64 target) const;
    // A core being made, or a load or seek in flight: it takes CPU now.
    bool busy() const;
    // Has a core, or one is being made.
    bool hasCore() const { return _core || _making; }
    // Where it is to wait; -1 when nowhere.
    qint64 target() const { return _target; }
    // Playback went this far past the last target: the learner has moved on.
    bool leftBehindAt(qint64 position) const;

    // Takes the place of `active`, which it must be ready to do: its core is heard from now on and
    // plays when `playing`, the active core falls silent, stops, and goes back to the target for
    // the next repeat. Returns the new active core and where it waits.
    std::unique_ptr<MpvCore> swapWith(std::unique_ptr<MpvCore> active, bool playing, qint64* position);

    // Reads the core's events (its replies go to the requests), then releases a broken core.
    void drainEvents();
    void renderFrame();
    void setDuration(qint64 duration) { _duration = duration; }
    // The speed the video plays at: a core that stands in plays at it at once. Setting it leaves
    // a waiting core where it is: it is paused.
    void setSpeed(double speed);

private:
    struct Handoff;

    void make();
    void made(std::unique_ptr<MpvCore> core);
    void sendOff(quint64 request);
    void accepted(const Reply& reply);
    void propertyChanged(Property property, PropertyValue value) override;
    void playbackRestarted() override;
    void fileEnded(bool failed, int error) override;
    bool reading() const override { return !_broken; }
    void seek();
    void onRestart();
    void landed(const Reply& reply);
    void setReady(bool ready);

    MpvRequests& _requests;
    Listener _listener;
    QString _path;
    std::shared_ptr<Figures> _figures;
    std::function<void()> _changed;
    std::shared_ptr<Handoff> _handoff;
    qint64 _duration = 0;
    double _speed = 1;

    std::unique_ptr<MpvCore> _core;
    bool _making = false;  // being created on a pool thread
    qint64 _target = -1;   // where it is to wait; -1 when nowhere
    qint64 _heading = -1;  // the target of the load or seek in flight; -1 when idle
    quint64 _request = 0;  // that load or seek; a restart counts once it was accepted
    bool _accepted = false;
    quint64 _positionRead = 0;  // the read of where it landed
    bool _ready = false;        // waiting at the target, its frame there decoded
    bool _atEnd = false;        // its end of file was reached: it cannot stand in
    bool _broken = false;       // it failed; released once its events are handled
    qint64 _position = 0;       // where it waits
    qint64 _anchor = -1;        // the last target it was sent to
};

}  // namespace host::mpv
