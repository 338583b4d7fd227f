#pragma once

#include <exception>
#include <optional>
#include <qcoro/qcorotask.h>
#include <stdexcept>

#include "support/event_loop.h"

namespace testing_support {

namespace detail {
template <typename T>
QCoro::Task<> capture(QCoro::Task<T> task, std::optional<T>& value, std::exception_ptr& error, bool& done) {
    try {
        value = co_await std::move(task);
    } catch (...) {
        error = std::current_exception();
    }
    done = true;
}

inline QCoro::Task<> captureVoid(QCoro::Task<> task, std::exception_ptr& error, bool& done) {
    try {
        co_await std::move(task);
    } catch (...) {
        error = std::current_exception();
    }
    done = true;
}
}  // namespace detail

// Runs the event loop until the task completes; returns its value or rethrows its failure.
template <typename T>
T await(QCoro::Task<T> task) {
    std::optional<T> value;
    std::exception_ptr error;
    bool done = false;
    detail::capture(std::move(task), value, error, done);
    if (!runUntil([&] { return done; }, 10'000)) throw std::runtime_error("task did not complete");
    if (error) std::rethrow_exception(error);
    return std::move(*value);
}

inline void await(QCoro::Task<> task) {
    std::exception_ptr error;
    bool done = false;
    detail::captureVoid(std::move(task), error, done);
    if (!runUntil([&] { return done; }, 10'000)) throw std::runtime_error("task did not complete");
    if (error) std::rethrow_exception(error);
}

}  // namespace testing_support
