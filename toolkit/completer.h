#pragma once

#include <QCoreApplication>
#include <QMetaObject>
#include <coroutine>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

namespace toolkit {

// The value of a completion that carries none.
struct Done {};

namespace detail {

template <typename T>
struct CompletionState {
    std::optional<T> value;
    std::vector<std::function<void(const T&)>> callbacks;
    std::vector<std::coroutine_handle<>> waiters;
};

}  // namespace detail

// The receiving side of a one-shot completion: `whenComplete` callbacks run synchronously when it
// completes; a coroutine that `co_await`s it resumes on a later turn of the event loop (so that it
// never runs in the middle of the code that completed it). A completion that never completes never
// resumes its waiters; nothing is kept alive for it but the callbacks themselves.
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
    // The value, once completed.
    const T& value() const { return *_state->value; }

    // Runs the callback with the value when the future completes (at once when it already has).
    void whenComplete(std::function<void(const T&)> callback) const {
        if (_state->value) {
            callback(*_state->value);
            return;
        }
        _state->callbacks.push_back(std::move(callback));
    }
    void whenComplete(std::function<void()> callback) const {
        whenComplete(std::function<void(const T&)>([callback = std::move(callback)](const T&) { callback(); }));
    }

    struct Awaiter {
        std::shared_ptr<detail::CompletionState<T>> state;
        bool await_ready() const noexcept { return state->value.has_value(); }
        void await_suspend(std::coroutine_handle<> handle) const { state->waiters.push_back(handle); }
        T await_resume() const { return *state->value; }
    };
    Awaiter operator co_await() const { return Awaiter{_state}; }

private:
    std::shared_ptr<detail::CompletionState<T>> _state;
};

// The sending side of a one-shot completion. Completing twice is ignored.
template <typename T = Done>
class Completer {
public:
    Completer() : _state(std::make_shared<detail::CompletionState<T>>()) {}

    Future<T> future() const { return Future<T>(_state); }
    bool isCompleted() const { return _state->value.has_value(); }

    void complete(T value = T{}) {
        if (_state->value) return;
        _state->value = std::move(value);
        const auto callbacks = std::exchange(_state->callbacks, {});
        const auto waiters = std::exchange(_state->waiters, {});
        for (const auto& callback : callbacks) callback(*_state->value);
        for (const auto handle : waiters)
            QMetaObject::invokeMethod(
                QCoreApplication::instance(), [handle] { handle.resume(); }, Qt::QueuedConnection);
    }

private:
    std::shared_ptr<detail::CompletionState<T>> _state;
};

}  // namespace toolkit
