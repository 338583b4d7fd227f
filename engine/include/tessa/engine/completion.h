#pragma once

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>
#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace tessa {

// The value of a completion that carries none.
struct Done {};

namespace detail {

template <typename T>
struct CompletionState {
    std::optional<T> value;
    std::exception_ptr error;
    std::vector<std::function<void(const T&)>> callbacks;
    std::vector<std::coroutine_handle<>> waiters;

    bool isSettled() const { return value.has_value() || error != nullptr; }
};

// Resumes a waiting coroutine on a later turn of the UI thread's event loop, never in the middle
// of the code that settled the completion. Without an application nothing can resume it.
inline void resumeLater(std::coroutine_handle<> waiter) {
    QCoreApplication* application = QCoreApplication::instance();
    if (!application) return;
    QMetaObject::invokeMethod(
        application, [waiter] { waiter.resume(); }, Qt::QueuedConnection);
}

}  // namespace detail

// The receiving side of a one-shot completion, the one way the program waits for something to
// finish. A coroutine that `co_await`s it always resumes on a later turn of the event loop, with
// the value or with the error rethrown. `whenComplete` callbacks run at once when it completes
// (not when it fails). A completion that never settles never resumes its waiters.
template <typename T = Done>
class Future {
public:
    Future() : _state(std::make_shared<detail::CompletionState<T>>()) {}
    explicit Future(std::shared_ptr<detail::CompletionState<T>> state) : _state(std::move(state)) {}

    // A future that has already completed with `value`.
    static Future completed(T value = T{}) {
        Future future;
        future._state->value = std::move(value);
        return future;
    }

    bool isCompleted() const { return _state->value.has_value(); }
    bool isFailed() const { return _state->error != nullptr; }
    // The value, once completed.
    const T& value() const { return *_state->value; }

    // Runs the callback with the value when the future completes (at once when it already has).
    void whenComplete(std::function<void(const T&)> callback) const {
        if (_state->value) {
            callback(*_state->value);
            return;
        }
        if (_state->error) return;
        _state->callbacks.push_back(std::move(callback));
    }
    void whenComplete(std::function<void()> callback) const {
        whenComplete(std::function<void(const T&)>([callback = std::move(callback)](const T&) { callback(); }));
    }

    struct Awaiter {
        std::shared_ptr<detail::CompletionState<T>> state;
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> handle) const {
            if (state->isSettled())
                detail::resumeLater(handle);
            else
                state->waiters.push_back(handle);
        }
        T await_resume() const {
            if (state->error) std::rethrow_exception(state->error);
            return *state->value;
        }
    };
    Awaiter operator co_await() const { return Awaiter{_state}; }

private:
    std::shared_ptr<detail::CompletionState<T>> _state;
};

// The sending side of a one-shot completion, used on the UI thread. Settling twice is ignored.
template <typename T = Done>
class Completer {
public:
    Completer() : _state(std::make_shared<detail::CompletionState<T>>()) {}

    Future<T> future() const { return Future<T>(_state); }
    bool isCompleted() const { return _state->value.has_value(); }
    bool isSettled() const { return _state->isSettled(); }

    void complete(T value = T{}) {
        if (_state->isSettled()) return;
        _state->value = std::move(value);
        const auto callbacks = std::exchange(_state->callbacks, {});
        for (const auto& callback : callbacks) callback(*_state->value);
        resumeWaiters();
    }

    // Waiters resume with `error` rethrown; `whenComplete` callbacks are dropped.
    void fail(std::exception_ptr error) {
        if (_state->isSettled()) return;
        _state->error = std::move(error);
        _state->callbacks.clear();
        resumeWaiters();
    }

private:
    void resumeWaiters() {
        // In the order they began to wait.
        for (const auto handle : std::exchange(_state->waiters, {})) detail::resumeLater(handle);
    }

    std::shared_ptr<detail::CompletionState<T>> _state;
};

}  // namespace tessa
