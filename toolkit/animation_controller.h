#pragma once

#include <tessa/engine/completion.h>

#include <QElapsedTimer>
#include <QObject>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

namespace toolkit {

// Where a driver stands: at 0 and idle, running up, running down, at 1 and idle.
enum class AnimationStatus { dismissed, forward, reverse, completed };

// Thrown when a status listener adds or removes status listeners while the status listeners
// are being notified. The change itself takes effect; the rest of that notification is skipped.
class ConcurrentModificationError : public std::logic_error {
public:
    ConcurrentModificationError();
};

// Thrown into a coroutine awaiting `AnimationRun::orCancel()` when its run is abandoned.
class AnimationAbandoned : public std::runtime_error {
public:
    AnimationAbandoned();
};

namespace detail {
struct RunState;
class DriverTicker;
}  // namespace detail

// The completion of one run of a driver. A run completes when it reaches its end; a run that
// is abandoned (a new run started, `stop()`, a value set, the driver destroyed) never completes.
// Callbacks run inside the driver's tick; awaiting coroutines resume on a later turn.
class AnimationRun {
public:
    explicit AnimationRun(std::shared_ptr<detail::RunState> state) : _state(std::move(state)) {}

    bool isComplete() const;
    bool isAbandoned() const;
    // Runs the callback when the run completes (at once when it already has). Never when abandoned.
    void whenComplete(std::function<void()> callback) const;

    // `co_await run` resumes when the run completes; an abandoned run never resumes it, so the
    // awaiting coroutine stays suspended for good (its frame is never freed). Where that matters,
    // await orCancel() instead.
    tessa::Future<>::Awaiter operator co_await() const;
    // `co_await run.orCancel()` also resumes when the run is abandoned, by throwing AnimationAbandoned.
    tessa::Future<> orCancel() const;

private:
    std::shared_ptr<detail::RunState> _state;
};

// The animation driver: a value from 0 to 1 that runs over `duration`, linearly, ticking with the
// unified animation timer (about 60 Hz) only while a run is in progress and the ticker is enabled.
//
// - forward(from) / reverse(from): set the value to `from` when given (which reports `completed` at
//   1 and `dismissed` at 0), then run to 1 / to 0 from the present value, over the matching part
//   of the duration. A run that starts at its end completes at once.
// - repeat(backAndForth): 0→1 then at once 0→1 again (restart), or 0→1→0→… (back-and-forth), each
//   leg one duration, starting from the present value. Never completes.
// - Starting a run, stop(), setValue() and destruction abandon the run in progress.
// - Value listeners are told after every change of the value; status listeners after every change
//   of the status. A listener may destroy the driver.
// - setTickerEnabled(false) pauses the run in progress (time stands still) until enabled again.
class AnimationController : public QObject {
    Q_OBJECT
public:
    using Duration = std::chrono::milliseconds;
    using ListenerId = quint64;

    explicit AnimationController(Duration duration, QObject* parent = nullptr);
    ~AnimationController() override;

    double value() const { return _value; }
    void setValue(double value);
    AnimationStatus status() const { return _status; }
    bool isAnimating() const { return _run != nullptr; }
    Duration duration() const { return _duration; }
    void setDuration(Duration duration) { _duration = duration; }

    AnimationRun forward(std::optional<double> from = std::nullopt);
    AnimationRun reverse(std::optional<double> from = std::nullopt);
    AnimationRun repeat(bool backAndForth = false);
    // Abandons the run in progress; the value stays where it is.
    void stop();
    // Abandons the run in progress and sets the value to 0.
    void reset() { setValue(0.0); }

    void setTickerEnabled(bool enabled);
    // True while the ticker is actually ticking (a run in progress and the ticker enabled).
    bool isTicking() const;

    ListenerId addListener(std::function<void()> listener);
    void removeListener(ListenerId id);
    ListenerId addStatusListener(std::function<void(AnimationStatus)> listener);
    void removeStatusListener(ListenerId id);

private:
    enum class Direction { forward, reverse };
    enum class Mode { toTarget, restart, backAndForth };

    AnimationRun animateTo(double target);
    AnimationRun startRun(Mode mode, double target);
    friend class detail::DriverTicker;
    void tick();
    double elapsedMs() const;
    void updateTicker();
    void setValueSilently(double value);
    // Both may destroy `this` through a listener; callers check `alive` afterwards.
    void notifyListeners();
    void checkStatusChanged();
    std::shared_ptr<detail::RunState> detachRun();

    Duration _duration;
    double _value = 0.0;
    AnimationStatus _status = AnimationStatus::dismissed;
    AnimationStatus _lastReportedStatus = AnimationStatus::dismissed;
    Direction _direction = Direction::forward;

    // The run in progress.
    std::shared_ptr<detail::RunState> _run;
    Mode _mode = Mode::toTarget;
    double _from = 0.0, _target = 0.0, _runMs = 0.0;
    QElapsedTimer _clock;
    double _elapsedBeforePauseMs = 0.0;

    // Ticks through Qt's unified animation timer, so every driver of the window (fades, icon
    // morphs, spinners) advances on the same frame instead of each on a timer of its own.
    detail::DriverTicker* _ticker;
    bool _tickerEnabled = true;

    template <typename F>
    struct Entry {
        ListenerId id;
        F callback;
    };
    std::vector<Entry<std::function<void()>>> _listeners;
    std::vector<Entry<std::function<void(AnimationStatus)>>> _statusListeners;
    ListenerId _nextId = 1;
    int _statusListenerChanges = 0;
    // Cleared by the destructor: lets a notification loop notice that a listener destroyed us.
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

}  // namespace toolkit
