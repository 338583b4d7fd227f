#pragma once

#include <exception>
#include <memory>
#include <qcoro/qcorotask.h>

#include "support/event_loop.h"

namespace testing_support {

// Runs a task on the event loop until it ends; returns its failure, if any.
struct TaskOutcome {
    bool done = false;
    std::exception_ptr error;
};

inline QCoro::Task<> track(QCoro::Task<> task, std::shared_ptr<TaskOutcome> outcome) {
    try {
        co_await std::move(task);
    } catch (...) {
        outcome->error = std::current_exception();
    }
    outcome->done = true;
}

// Starts the task; the outcome fills in when it ends. Like an unwaited operation, the
// started coroutine runs on by itself once its handle is dropped.
inline std::shared_ptr<TaskOutcome> start(QCoro::Task<> task) {
    auto outcome = std::make_shared<TaskOutcome>();
    track(std::move(task), outcome);
    return outcome;
}

inline std::shared_ptr<TaskOutcome> finish(QCoro::Task<> task, int timeoutMs = 10000) {
    auto outcome = start(std::move(task));
    runUntil([&] { return outcome->done; }, timeoutMs);
    return outcome;
}

}  // namespace testing_support
