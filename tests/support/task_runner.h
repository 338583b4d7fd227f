#pragma once

// Running coroutines to their end from a test. The coroutine shares its outcome with the test
// through a shared pointer, never through the test's stack: a task that outlives a time-out
// writes into memory that is still there.
#include <qcoro/qcorotask.h>

#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>

#include "support/event_loop.h"

namespace testing_support {

// How a started task ended: `done` once it returned or threw, `error` what it threw.
struct TaskOutcome {
    bool done = false;
    std::exception_ptr error;
};

template <typename T>
struct ValueOutcome : TaskOutcome {
    std::optional<T> value;
};

namespace detail {
inline QCoro::Task<> track(QCoro::Task<> task, std::shared_ptr<TaskOutcome> outcome) {
    try {
        co_await std::move(task);
    } catch (...) {
        outcome->error = std::current_exception();
    }
    outcome->done = true;
}

template <typename T>
QCoro::Task<> trackValue(QCoro::Task<T> task, std::shared_ptr<ValueOutcome<T>> outcome) {
    try {
        outcome->value = co_await std::move(task);
    } catch (...) {
        outcome->error = std::current_exception();
    }
    outcome->done = true;
}
}  // namespace detail

// Starts the task; the outcome fills in when it ends. Like an unwaited operation, the started
// coroutine runs on by itself once its handle is dropped.
inline std::shared_ptr<TaskOutcome> start(QCoro::Task<> task) {
    auto outcome = std::make_shared<TaskOutcome>();
    detail::track(std::move(task), outcome);
    return outcome;
}

// Starts the task and handles events until it ends or the time is up (then `done` is false).
inline std::shared_ptr<TaskOutcome> finish(QCoro::Task<> task, int timeoutMs = 10000) {
    auto outcome = start(std::move(task));
    runUntil([&] { return outcome->done; }, timeoutMs);
    return outcome;
}

// Runs the task to its end: returns its value or rethrows its failure; throws when it has not
// ended in time.
template <typename T>
T await(QCoro::Task<T> task, int timeoutMs = 10000) {
    auto outcome = std::make_shared<ValueOutcome<T>>();
    detail::trackValue(std::move(task), outcome);
    if (!runUntil([&] { return outcome->done; }, timeoutMs)) throw std::runtime_error("task did not complete");
    if (outcome->error) std::rethrow_exception(outcome->error);
    return std::move(*outcome->value);
}

inline void await(QCoro::Task<> task, int timeoutMs = 10000) {
    const auto outcome = finish(std::move(task), timeoutMs);
    if (!outcome->done) throw std::runtime_error("task did not complete");
    if (outcome->error) std::rethrow_exception(outcome->error);
}

}  // namespace testing_support
