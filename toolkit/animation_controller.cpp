#include "toolkit/animation_controller.h"

#include <tessa/engine/unawaited.h>

#include <QAbstractAnimation>
#include <algorithm>
#include <cmath>

namespace toolkit {

ConcurrentModificationError::ConcurrentModificationError()
    : std::logic_error(
          "Concurrent modification during iteration: a status listener added or removed a status "
          "listener while the status listeners were being notified") {}

AnimationAbandoned::AnimationAbandoned() : std::runtime_error("The animation run was abandoned before it completed") {}

namespace detail {

struct RunState {
    bool complete = false;
    bool abandoned = false;
    std::vector<std::function<void()>> callbacks;
    // Completed with the run; never settled when it is abandoned.
    tessa::Completer<> completed;
    // Completed with the run; failed with AnimationAbandoned when it is abandoned.
    tessa::Completer<> completedOrCancelled;

    void finish() {
        if (complete || abandoned) return;
        complete = true;
        const auto pendingCallbacks = std::exchange(callbacks, {});
        // Completion runs inside a tick: a failing callback is reported, never thrown into Qt.
        for (const auto& callback : pendingCallbacks) {
            try {
                callback();
            } catch (...) {
                tessa::reportUnhandledError(std::current_exception());
            }
        }
        completed.complete();
        completedOrCancelled.complete();
    }

    // Only the waiters that asked to hear of it are resumed; everything else never fires.
    void abandon() {
        if (complete || abandoned) return;
        abandoned = true;
        callbacks.clear();
        completedOrCancelled.fail(std::make_exception_ptr(AnimationAbandoned()));
    }
};

// An endless animation whose only job is to call the driver at each tick of the unified timer.
// The driver keeps its own clock, so pausing and resuming is its business, not Qt's.
class DriverTicker final : public QAbstractAnimation {
public:
    explicit DriverTicker(AnimationController* driver) : QAbstractAnimation(driver), _driver(driver) {}
    int duration() const override { return -1; }
    bool isActive() const { return state() == QAbstractAnimation::Running; }

    // Qt updates an animation once as it starts, before any time has passed: nothing to draw
    // yet, and the driver is still in the middle of starting its run.
    void begin() {
        _starting = true;
        start();
        _starting = false;
    }

    // The driver goes away. Qt still touches an animation after its update returns, so one that
    // is ticking right now (a listener destroyed the driver) is deleted on a later turn instead.
    void detach() {
        _driver = nullptr;
        stop();
        if (_ticking) {
            setParent(nullptr);
            deleteLater();
        }
    }

protected:
    void updateCurrentTime(int) override {
        if (!_driver || _starting || !isActive()) return;
        _ticking = true;
        _driver->tick();
        _ticking = false;
    }

private:
    AnimationController* _driver;
    bool _ticking = false;
    bool _starting = false;
};

}  // namespace detail

bool AnimationRun::isComplete() const {
    return _state && _state->complete;
}
bool AnimationRun::isAbandoned() const {
    return _state && _state->abandoned;
}

void AnimationRun::whenComplete(std::function<void()> callback) const {
    if (!_state || _state->abandoned) return;
    if (_state->complete) {
        callback();
        return;
    }
    _state->callbacks.push_back(std::move(callback));
}

tessa::Future<>::Awaiter AnimationRun::operator co_await() const {
    return _state->completed.future().operator co_await();
}

tessa::Future<> AnimationRun::orCancel() const {
    return _state->completedOrCancelled.future();
}

AnimationController::AnimationController(Duration duration, QObject* parent)
    : QObject(parent), _duration(duration), _ticker(new detail::DriverTicker(this)) {}

AnimationController::~AnimationController() {
    *_alive = false;
    _ticker->detach();
    if (auto run = detachRun()) run->abandon();
}

void AnimationController::setValue(double value) {
    const auto alive = _alive;
    if (auto old = detachRun()) {
        old->abandon();
        if (!*alive) return;
    }
    setValueSilently(value);
    notifyListeners();
    if (!*alive) return;
    checkStatusChanged();
}

void AnimationController::setValueSilently(double value) {
    _value = std::clamp(value, 0.0, 1.0);
    if (_value == 0.0)
        _status = AnimationStatus::dismissed;
    else if (_value == 1.0)
        _status = AnimationStatus::completed;
    else
        _status = _direction == Direction::forward ? AnimationStatus::forward : AnimationStatus::reverse;
}

AnimationRun AnimationController::forward(std::optional<double> from) {
    _direction = Direction::forward;
    if (from) setValue(*from);
    return animateTo(1.0);
}

AnimationRun AnimationController::reverse(std::optional<double> from) {
    _direction = Direction::reverse;
    if (from) setValue(*from);
    return animateTo(0.0);
}

AnimationRun AnimationController::animateTo(double target) {
    return startRun(Mode::toTarget, target);
}

AnimationRun AnimationController::repeat(bool backAndForth) {
    _direction = Direction::forward;
    return startRun(backAndForth ? Mode::backAndForth : Mode::restart, 1.0);
}

void AnimationController::stop() {
    if (auto old = detachRun()) old->abandon();
}

bool AnimationController::isTicking() const {
    return _ticker->isActive();
}

std::shared_ptr<detail::RunState> AnimationController::detachRun() {
    _ticker->stop();
    _clock.invalidate();
    _elapsedBeforePauseMs = 0.0;
    return std::exchange(_run, nullptr);
}

AnimationRun AnimationController::startRun(Mode mode, double target) {
    const auto alive = _alive;
    const auto old = detachRun();
    auto run = std::make_shared<detail::RunState>();
    const double runMs = double(_duration.count()) * std::abs(target - _value);

    if (mode == Mode::toTarget && runMs * 1000.0 < 1.0) {
        // A run that starts at its end (or has no time) completes at once.
        const bool changed = _value != target;
        _value = target;
        _status = _direction == Direction::forward ? AnimationStatus::completed : AnimationStatus::dismissed;
        run->finish();
        if (old) old->abandon();
        if (!*alive) return AnimationRun(run);
        if (changed) notifyListeners();
        if (!*alive) return AnimationRun(run);
        checkStatusChanged();
        return AnimationRun(run);
    }

    _run = run;
    _mode = mode;
    _from = _value;
    _target = target;
    _runMs = runMs;
    _status = _direction == Direction::forward ? AnimationStatus::forward : AnimationStatus::reverse;
    updateTicker();
    if (old) old->abandon();
    if (!*alive) return AnimationRun(run);
    checkStatusChanged();
    return AnimationRun(run);
}

double AnimationController::elapsedMs() const {
    return _elapsedBeforePauseMs + (_clock.isValid() ? double(_clock.nsecsElapsed()) / 1e6 : 0.0);
}

void AnimationController::setTickerEnabled(bool enabled) {
    _tickerEnabled = enabled;
    updateTicker();
}

void AnimationController::updateTicker() {
    const bool shouldTick = _run && _tickerEnabled;
    if (shouldTick && !_ticker->isActive()) {
        _clock.start();
        _ticker->begin();
    } else if (!shouldTick && _ticker->isActive()) {
        // Time stands still while the ticker is off.
        _elapsedBeforePauseMs = elapsedMs();
        _clock.invalidate();
        _ticker->stop();
    }
}

void AnimationController::tick() {
    if (!_run) return;
    const auto alive = _alive;
    const double ms = elapsedMs();
    const double periodMs = std::max(1.0, double(_duration.count()));
    std::shared_ptr<detail::RunState> finished;

    switch (_mode) {
        case Mode::toTarget: {
            const double fraction = _runMs > 0.0 ? ms / _runMs : 1.0;
            if (fraction >= 1.0) {
                _value = _target;
                _status = _direction == Direction::forward ? AnimationStatus::completed : AnimationStatus::dismissed;
                finished = detachRun();
            } else {
                _value = _from + (_target - _from) * fraction;
            }
            break;
        }
        case Mode::restart:
            _value = std::fmod(_from + ms / periodMs, 1.0);
            break;
        case Mode::backAndForth: {
            const double legs = _from + ms / periodMs;
            const double leg = std::floor(legs);
            const double within = legs - leg;
            const bool goingUp = std::fmod(leg, 2.0) == 0.0;
            _value = goingUp ? within : 1.0 - within;
            _direction = goingUp ? Direction::forward : Direction::reverse;
            _status = goingUp ? AnimationStatus::forward : AnimationStatus::reverse;
            break;
        }
    }

    // A failing listener must not escape into the event loop: report it the way an unhandled
    // asynchronous error is reported.
    try {
        notifyListeners();
        if (*alive) checkStatusChanged();
    } catch (...) {
        tessa::reportUnhandledError(std::current_exception());
    }
    if (finished) finished->finish();
}

void AnimationController::notifyListeners() {
    const auto alive = _alive;
    const auto snapshot = _listeners;
    for (const auto& entry : snapshot) {
        entry.callback();
        if (!*alive) return;
    }
}

void AnimationController::checkStatusChanged() {
    if (_status == _lastReportedStatus) return;
    _lastReportedStatus = _status;
    const AnimationStatus status = _status;
    const auto alive = _alive;
    const auto snapshot = _statusListeners;
    const int changesBefore = _statusListenerChanges;
    for (const auto& entry : snapshot) {
        entry.callback(status);
        if (!*alive) return;
        if (_statusListenerChanges != changesBefore) throw ConcurrentModificationError();
    }
}

AnimationController::ListenerId AnimationController::addListener(std::function<void()> listener) {
    _listeners.push_back({_nextId, std::move(listener)});
    return _nextId++;
}

void AnimationController::removeListener(ListenerId id) {
    std::erase_if(_listeners, [id](const auto& entry) { return entry.id == id; });
}

AnimationController::ListenerId AnimationController::addStatusListener(std::function<void(AnimationStatus)> listener) {
    _statusListeners.push_back({_nextId, std::move(listener)});
    ++_statusListenerChanges;
    return _nextId++;
}

void AnimationController::removeStatusListener(ListenerId id) {
    if (std::erase_if(_statusListeners, [id](const auto& entry) { return entry.id == id; }) > 0)
        ++_statusListenerChanges;
}

}  // namespace toolkit
