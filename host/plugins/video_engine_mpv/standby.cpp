#include "standby.h"

#include <mpv/client.h>

#include <QFileInfo>
#include <QMetaObject>
#include <QMutex>
#include <QThreadPool>
#include <algorithm>

#include "mpv_time.h"

namespace host::mpv {

namespace {
// Once playback has gone this far past the standby's target, the learner has moved on.
constexpr qint64 kReach = 30'000'000;
}  // namespace

// The way back from the pool thread: cleared on close, under the lock, so that nothing is ever
// sent to an owner that is gone.
struct Standby::Handoff {
    QMutex mutex;
    Standby* standby = nullptr;
    QObject* owner = nullptr;
};

Standby::Standby(QObject* owner, MpvRequests& requests, Listener listener, QString path,
                 std::shared_ptr<Figures> figures, std::function<void()> changed)
    : _requests(requests),
      _listener(listener),
      _path(std::move(path)),
      _figures(std::move(figures)),
      _changed(std::move(changed)),
      _handoff(std::make_shared<Handoff>()) {
    _handoff->standby = this;
    _handoff->owner = owner;
}

Standby::~Standby() {
    close();
    release();
}

void Standby::close() {
    QMutexLocker lock(&_handoff->mutex);
    _handoff->standby = nullptr;
    _handoff->owner = nullptr;
}

void Standby::setSpeed(double speed) {
    _speed = speed;
    if (_core) _requests.setNumber(_core->handle(), "speed", _speed);
}

bool Standby::readyAt(qint64 target) const {
    return _ready && _target == target && !_atEnd;
}

bool Standby::onItsWayTo(qint64 target) const {
    const bool underWay = _making || (_core && !_broken && _heading == target);
    return _target == target && !_atEnd && underWay;
}

bool Standby::busy() const {
    return _making || (_core && !_broken && _heading >= 0);
}

bool Standby::leftBehindAt(qint64 position) const {
    return _anchor >= 0 && position > _anchor + kReach;
}

void Standby::aim(qint64 target) {
    if (_target == target) return;  // there already, or on its way
    _target = target;
    _anchor = target;
    setReady(false);
    if (!_core) {
        if (!_making) make();
        return;
    }
    // A load or seek in flight is sent on to the new target once it ends.
    if (_heading < 0) seek();
}

void Standby::drop() {
    if (_heading >= 0) {
        release();
        return;
    }
    _target = -1;
    setReady(false);
}

void Standby::release() {
    setReady(false);
    _core.reset();
    // A core being made is dropped when it arrives: _making stays.
    _target = -1;
    _heading = -1;
    _request = 0;
    _accepted = false;
    _positionRead = 0;
    _atEnd = false;
    _broken = false;
    _position = 0;
    _anchor = -1;
}

void Standby::make() {
    _making = true;
    // Creating a core blocks for a while: not on this thread, whose core is playing.
    QThreadPool::globalInstance()->start([handoff = _handoff, figures = _figures] {
        QString error;
        // Shared to cross the queue; a core nobody takes goes with the parcel, in the background.
        auto parcel = std::make_shared<std::unique_ptr<MpvCore>>(MpvCore::make(true, figures, &error));
        QMutexLocker lock(&handoff->mutex);
        if (!handoff->owner) return;
        QMetaObject::invokeMethod(
            handoff->owner,
            [handoff, parcel] {
                if (Standby* standby = handoff->standby) standby->made(std::move(*parcel));
            },
            Qt::QueuedConnection);
    });
}

void Standby::made(std::unique_ptr<MpvCore> core) {
    _making = false;
    // No longer needed, or it failed: the made core goes with `core`.
    if (_core || !core || _target < 0) {
        _changed();
        return;
    }
    _core = std::move(core);
    _core->attach(_listener);
    _requests.setNumber(_core->handle(), "speed", _speed);
    // The file opens right at the target: no decode from its first frame before the seek.
    const QByteArray start = secondsText(_target);
    _requests.setText(_core->handle(), "start", start.constData());
    const QByteArray path = QFileInfo(_path).absoluteFilePath().toUtf8();
    sendOff(_requests.command(_core->handle(), {"loadfile", path.constData(), "replace"},
                              [this](const Reply& reply) { accepted(reply); }));
}

void Standby::seek() {
    // Silent and still before it moves (after a swap it was the active core).
    _requests.setFlag(_core->handle(), "pause", true);
    _requests.setFlag(_core->handle(), "mute", true);
    const QByteArray seconds = secondsText(_target);
    _positionRead = 0;
    sendOff(_requests.command(_core->handle(), {"seek", seconds.constData(), "absolute+exact"},
                              [this](const Reply& reply) { accepted(reply); }));
}

void Standby::sendOff(quint64 request) {
    _heading = _target;
    _accepted = false;
    _request = request;
}

void Standby::accepted(const Reply& reply) {
    if (reply.id != _request) return;  // sent before a release or a swap
    _request = 0;
    if (reply.failed())
        _broken = true;
    else
        _accepted = true;
}

void Standby::drainEvents() {
    MpvCore::pump(_core, _requests, *this);
    // Not while its events were read: they live in the core.
    if (_broken) release();
}

void Standby::propertyChanged(Property property, PropertyValue value) {
    if (property == kSpeed && value.number()) _figures->standbySpeed = *value.number();
    // Only its end counts; nothing else of a waiting core is reported.
    if (property != kEofReached) return;
    _atEnd = value.flag() && *value.flag();
    if (_atEnd) setReady(false);
    // A seek to the last frame may end in the end of file instead of a restart.
    if (_atEnd && _accepted && _heading >= 0) onRestart();
}

void Standby::playbackRestarted() {
    if (_accepted && _heading >= 0 && _positionRead == 0) onRestart();
}

void Standby::fileEnded(bool failed, int) {
    if (failed) _broken = true;
}

void Standby::onRestart() {
    _accepted = false;
    if (_heading != _target) {
        // Sent elsewhere meanwhile: on to the new target, or idle when there is none.
        _heading = -1;
        if (_target >= 0) seek();
        return;
    }
    if (_atEnd) {  // at the end it cannot stand in for a seek
        _heading = -1;
        return;
    }
    _positionRead = _requests.getProperty(_core->handle(), "time-pos", MPV_FORMAT_DOUBLE,
                                          [this](const Reply& reply) { landed(reply); });
}

void Standby::landed(const Reply& reply) {
    if (reply.id != _positionRead) return;  // read before a release or a swap
    _positionRead = 0;
    const bool there = _heading == _target;
    _heading = -1;
    if (there && reply.number() && !_atEnd) {
        _position = std::clamp<qint64>(toMicroseconds(*reply.number()), 0, _duration);
        setReady(true);
    } else if (_target >= 0 && !there) {
        seek();
    }
}

std::unique_ptr<MpvCore> Standby::swapWith(std::unique_ptr<MpvCore> active, bool playing, qint64* position) {
    // The active core falls silent and stops where it is.
    _requests.setFlag(active->handle(), "pause", true);
    _requests.setFlag(active->handle(), "mute", true);
    // The standby is heard from now on, and plays if the video plays.
    _requests.setFlag(_core->handle(), "mute", false);
    if (playing) _requests.setFlag(_core->handle(), "pause", false);
    std::swap(active, _core);
    ++_figures->swaps;
    *position = _position;
    setReady(false);
    _heading = -1;
    _request = 0;
    _accepted = false;
    _positionRead = 0;
    _atEnd = false;
    // The old core goes back to the target in the background, for the next repeat.
    seek();
    return active;
}

void Standby::renderFrame() {
    // Rendered and dropped, small: mpv holds back a restart until its frame is rendered.
    if (_core && _core->hasNewFrame()) _core->render(QSize(16, 16));
}

void Standby::setReady(bool ready) {
    if (_ready == ready) return;
    _ready = ready;
    _figures->readyStandbys += ready ? 1 : -1;
}

}  // namespace host::mpv
