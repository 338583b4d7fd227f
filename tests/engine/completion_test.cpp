// The one way the program waits: a completion resumes its waiters on a later turn of the UI
// thread, in the order they began to wait, with the value or the error; and work run off the
// UI thread comes back the same way.
#include <gtest/gtest.h>
#include <tessa/engine/completion.h>
#include <tessa/engine/off_thread.h>

#include <QThread>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/event_loop.h"

namespace {

QCoro::Task<> waitAndLog(tessa::Future<int> future, std::vector<std::string>* log, std::string name) {
    try {
        const int value = co_await future;
        log->push_back(name + "=" + std::to_string(value));
    } catch (const std::runtime_error& error) {
        log->push_back(name + "!" + error.what());
    }
}

TEST(Completion, WaitersResumeOnALaterTurnInTheOrderTheyWaited) {
    tessa::Completer<int> completer;
    std::vector<std::string> log;
    auto a = waitAndLog(completer.future(), &log, "a");
    auto b = waitAndLog(completer.future(), &log, "b");
    int called = 0;
    completer.future().whenComplete([&](const int& value) { called = value; });

    completer.complete(7);
    completer.complete(8);  // settling twice is ignored
    EXPECT_EQ(called, 7);   // callbacks run at once
    EXPECT_TRUE(log.empty());
    testing_support::drainEvents();
    EXPECT_EQ(log, (std::vector<std::string>{"a=7", "b=7"}));

    // Awaiting what has completed already still resumes on a later turn.
    auto c = waitAndLog(completer.future(), &log, "c");
    EXPECT_EQ(log.size(), 2u);
    testing_support::drainEvents();
    EXPECT_EQ(log.back(), "c=7");
}

TEST(Completion, AFailureIsRethrownInEveryWaiterAndCallbacksAreDropped) {
    tessa::Completer<int> completer;
    std::vector<std::string> log;
    auto a = waitAndLog(completer.future(), &log, "a");
    bool called = false;
    completer.future().whenComplete([&] { called = true; });
    completer.fail(std::make_exception_ptr(std::runtime_error("gone")));
    completer.complete(1);
    testing_support::drainEvents();
    auto b = waitAndLog(completer.future(), &log, "b");
    testing_support::drainEvents();
    EXPECT_EQ(log, (std::vector<std::string>{"a!gone", "b!gone"}));
    EXPECT_FALSE(called);
    EXPECT_TRUE(completer.future().isFailed());
}

QCoro::Task<> runOff(bool fail, std::vector<std::string>* log, QThread** worker) {
    try {
        const int value = co_await tessa::offThread([fail, worker] {
            *worker = QThread::currentThread();
            if (fail) throw std::runtime_error("refused");
            return 42;
        });
        log->push_back("value " + std::to_string(value));
    } catch (const std::runtime_error& error) {
        log->push_back(std::string("error ") + error.what());
    }
    log->push_back(QThread::currentThread() == qApp->thread() ? "on the UI thread" : "elsewhere");
}

TEST(Completion, WorkOffTheUiThreadComesBackWithItsValueOrItsError) {
    for (const bool fail : {false, true}) {
        SCOPED_TRACE(fail);
        std::vector<std::string> log;
        QThread* worker = nullptr;
        auto task = runOff(fail, &log, &worker);
        ASSERT_TRUE(testing_support::runUntil([&] { return log.size() == 2; }, 5000));
        EXPECT_EQ(log[0], fail ? "error refused" : "value 42");
        EXPECT_EQ(log[1], "on the UI thread");
        EXPECT_NE(worker, qApp->thread());
    }
}

}  // namespace
