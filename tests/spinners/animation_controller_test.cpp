/*
 * Checks how an AnimationController moves its value, reports status and ends the runs it hands
 * out. A run started by forward, reverse or repeat either completes or is abandoned, and the tests
 * watch this through its flags, its callbacks and coroutines that await it. Listeners record
 * values and statuses while the Qt event loop drives the ticks, so most tests must spin that loop
 * before they check a result. The later tests cover trouble inside callbacks: a listener list
 * changed during notification, a throwing callback, and a controller deleted by its own listener.
 */
#include "toolkit/animation_controller.h"

#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>

#include <QTest>
#include <memory>

#include "support/event_loop.h"
#include "test_application.h"

using toolkit::AnimationController;
using toolkit::AnimationRun;
using toolkit::AnimationStatus;
using namespace std::chrono_literals;

namespace {

// The run and the flag are taken by value, so the coroutine's frame holds its own copies while
// suspended. The shared flag can therefore still be written after the caller has moved on.
QCoro::Task<> awaitRun(AnimationRun run, std::shared_ptr<bool> resumed) {
    co_await run;
    *resumed = true;
}

// Plain awaiting reports only completion, whereas orCancel throws when the run is abandoned. The
// outcome stays empty until one of the two has happened, which lets a test see that nothing was
// reported yet.
QCoro::Task<> awaitOrCancel(AnimationRun run, std::shared_ptr<QString> outcome) {
    try {
        co_await run.orCancel();
        *outcome = QStringLiteral("complete");
    } catch (const toolkit::AnimationAbandoned&) {
        *outcome = QStringLiteral("abandoned");
    }
}

struct StatusLog {
    std::vector<AnimationStatus> seen;
    // The listener keeps a pointer to this log, so the log must not be moved or copied elsewhere
    // once attached.
    void attach(AnimationController& controller) {
        controller.addStatusListener([this](AnimationStatus s) { seen.push_back(s); });
    }
};

class AnimationControllerTest : public ::testing::Test {
protected:
    // The controller's ticks need a Qt application, so one is obtained before each test.
    void SetUp() override { spinners_test::application(); }
};

TEST_F(AnimationControllerTest, RunStartedAtItsEndCompletesAtOnce) {
    AnimationController controller(200ms);
    StatusLog log;
    log.attach(controller);

    // Already at 0: reversing has nothing to do.
    const AnimationRun down = controller.reverse();
    EXPECT_TRUE(down.isComplete());
    EXPECT_FALSE(controller.isTicking());

    // Setting the value to 1 counts as reaching 1, and the run from there completes at once.
    const AnimationRun up = controller.forward(1.0);
    EXPECT_TRUE(up.isComplete());
    EXPECT_EQ(controller.status(), AnimationStatus::completed);
    // One status only: the reverse that had nowhere to go reported nothing, and forward(1.0)
    // reported completed without a forward status before it.
    EXPECT_EQ(log.seen, std::vector<AnimationStatus>{AnimationStatus::completed});

    bool called = false;
    // The run is already complete, so the callback is called within whenComplete itself and no
    // event loop turn is needed.
    up.whenComplete([&] { called = true; });
    EXPECT_TRUE(called);

    // A coroutine awaiting it resumes on a later turn, never inside the call that awaits.
    auto resumed = std::make_shared<bool>(false);
    // The task is kept in a variable so that the coroutine's handle lives until it has resumed
    // below.
    auto task = awaitRun(up, resumed);
    EXPECT_FALSE(*resumed);
    testing_support::drainEvents();
    EXPECT_TRUE(*resumed);

    // reverse(from: 0) sets 0 (dismissed) and is done.
    EXPECT_TRUE(controller.reverse(0.0).isComplete());
    EXPECT_EQ(controller.status(), AnimationStatus::dismissed);
    EXPECT_EQ(controller.value(), 0.0);
}

TEST_F(AnimationControllerTest, ForwardRunsToOneOverTheDurationThenCompletes) {
    AnimationController controller(120ms);
    StatusLog log;
    log.attach(controller);
    std::vector<double> values;
    controller.addListener([&] { values.push_back(controller.value()); });

    const AnimationRun run = controller.forward();
    EXPECT_TRUE(controller.isTicking());
    bool called = false;
    run.whenComplete([&] { called = true; });
    auto resumed = std::make_shared<bool>(false);
    auto task = awaitRun(run, resumed);

    // The wait spins the event loop. The callback has run by the time isComplete is seen as true,
    // but the coroutine resumes on a later turn and so gets a wait of its own.
    ASSERT_TRUE(QTest::qWaitFor([&] { return run.isComplete(); }, 2000));
    EXPECT_TRUE(called);
    ASSERT_TRUE(QTest::qWaitFor([&] { return *resumed; }, 2000));
    EXPECT_EQ(controller.value(), 1.0);
    EXPECT_FALSE(controller.isTicking());
    // Equal neighbours count as sorted, so two ticks with the same value are allowed, but a step
    // back is not.
    EXPECT_TRUE(std::is_sorted(values.begin(), values.end()));
    EXPECT_EQ(log.seen, (std::vector<AnimationStatus>{AnimationStatus::forward, AnimationStatus::completed}));
}

TEST_F(AnimationControllerTest, NewRunAbandonsTheOldWhoseCompletionNeverFires) {
    AnimationController controller(100ms);
    const AnimationRun first = controller.forward();
    bool firstCalled = false;
    first.whenComplete([&] { firstCalled = true; });
    auto outcome = std::make_shared<QString>();
    auto cancelTask = awaitOrCancel(first, outcome);

    // Starting again in the same direction is enough to replace the first run. Its flag changes at
    // once, while the waiting coroutine hears of it only when events are next processed.
    const AnimationRun second = controller.forward(0.0);
    EXPECT_TRUE(first.isAbandoned());
    EXPECT_EQ(*outcome, QString());  // told on a later turn
    testing_support::drainEvents();
    EXPECT_EQ(*outcome, QStringLiteral("abandoned"));

    ASSERT_TRUE(QTest::qWaitFor([&] { return second.isComplete(); }, 2000));
    testing_support::drainEvents();  // a late completion of the first would be on its way now
    EXPECT_FALSE(firstCalled);
    EXPECT_FALSE(first.isComplete());

    // stop() and setValue() abandon too.
    const AnimationRun third = controller.reverse();
    // The second run ended at 1, so this reverse has a way to go and is still active when it is
    // stopped. A reverse from 0 would have completed at once and could not be abandoned.
    controller.stop();
    EXPECT_TRUE(third.isAbandoned());
    const AnimationRun fourth = controller.reverse();
    // Setting the value ends the run as well as moving the value, so ticking stops too.
    controller.setValue(0.3);
    EXPECT_TRUE(fourth.isAbandoned());
    EXPECT_FALSE(controller.isTicking());
}

TEST_F(AnimationControllerTest, ReverseStartsFromThePresentValue) {
    AnimationController controller(1000ms);
    // Set before the log is attached, so that only the statuses of the reverse itself are
    // recorded.
    controller.setValue(0.25);
    StatusLog log;
    log.attach(controller);
    std::vector<double> values;
    controller.addListener([&] { values.push_back(controller.value()); });

    QElapsedTimer clock;
    clock.start();
    const AnimationRun run = controller.reverse();
    ASSERT_TRUE(QTest::qWaitFor([&] { return run.isComplete(); }, 3000));
    const qint64 quarterWay = clock.elapsed();
    // A quarter of the way takes a quarter of the duration, not the whole of it: compared with
    // the whole way on the same clock, so a busy machine slows both alike.
    AnimationController whole(1000ms);
    whole.setValue(1.0);
    clock.restart();
    const AnimationRun wholeRun = whole.reverse();
    ASSERT_TRUE(QTest::qWaitFor([&] { return wholeRun.isComplete(); }, 5000));
    // The expected ratio is about a quarter, 250 ms against 1000 ms, and the limit is six tenths.
    // If the whole way took 1200 ms, the first run would have to stay under 720 ms. A reverse that
    // used the full duration from 0.25 would come out near equal and fail.
    EXPECT_LT(quarterWay, clock.elapsed() * 6 / 10) << quarterWay << " ms against " << clock.elapsed() << " ms";
    ASSERT_FALSE(values.empty());
    EXPECT_LE(values.front(), 0.25);
    // Read from the back the values must rise, which means they never rose while the run went
    // down.
    EXPECT_TRUE(std::is_sorted(values.rbegin(), values.rend()));
    EXPECT_EQ(log.seen, (std::vector<AnimationStatus>{AnimationStatus::reverse, AnimationStatus::dismissed}));
}

TEST_F(AnimationControllerTest, RepeatModes) {
    struct Case {
        bool backAndForth;
        bool expectReverseStatus;
    };
    for (const Case& c : {Case{false, false}, Case{true, true}}) {
        SCOPED_TRACE(c.backAndForth ? "back-and-forth" : "restart");
        AnimationController controller(100ms);
        StatusLog log;
        log.attach(controller);
        std::vector<double> values;
        controller.addListener([&] { values.push_back(controller.value()); });
        const AnimationRun run = controller.repeat(c.backAndForth);
        // Three turns of the cycle: restarts (a drop to near 0) or turns back (any drop).
        int turns = 0;
        // Must be added after the recording listener, so that the newest value is already in the
        // list when this one runs. Only the first step of a descent counts: in 0.9, 1.0, 0.95, 0.8
        // the turn is counted at 0.95, and not at 0.8, because 0.95 was itself a drop.
        controller.addListener([&] {
            if (values.size() >= 2 && values[values.size() - 1] < values[values.size() - 2] &&
                (values.size() < 3 || values[values.size() - 2] >= values[values.size() - 3]))
                ++turns;
        });
        ASSERT_TRUE(QTest::qWaitFor([&] { return turns >= 3; }, 5000));
        // A repeating run has no end of its own, so it must still be open after three turns.
        EXPECT_FALSE(run.isComplete());
        EXPECT_TRUE(controller.isTicking());
        ASSERT_GT(values.size(), 10u);

        int drops = 0, jumps = 0;
        for (size_t i = 1; i < values.size(); ++i) {
            EXPECT_GE(values[i], 0.0);
            EXPECT_LT(values[i], 1.0 + 1e-9);
            if (values[i] < values[i - 1]) ++drops;
            // Half the range separates a wrap from an ordinary step. Going from 0.98 to 0.02 is a
            // drop of 0.96 and counts, while a step back lasting 16 ms of the 100 ms moves only
            // 0.16. A stall of more than half the duration could look like a jump.
            if (values[i - 1] - values[i] > 0.5) ++jumps;
        }
        EXPECT_GT(drops, 0);
        // Restart wraps from near 1 to near 0; back-and-forth comes down smoothly.
        if (c.backAndForth)
            EXPECT_EQ(jumps, 0);
        else
            EXPECT_GT(jumps, 0);
        const bool sawReverse = std::find(log.seen.begin(), log.seen.end(), AnimationStatus::reverse) != log.seen.end();
        // Only the back-and-forth mode reports the reverse status; a restart jumps back without
        // ever running in reverse.
        EXPECT_EQ(sawReverse, c.expectReverseStatus);
        controller.stop();
        EXPECT_FALSE(controller.isTicking());
    }
}

TEST_F(AnimationControllerTest, DisabledTickerHoldsTheRun) {
    AnimationController controller(100ms);
    controller.setTickerEnabled(false);
    const AnimationRun run = controller.forward();
    // The run counts as animating although no ticks arrive: the two states are separate, and
    // disabling the ticker neither stops nor abandons the run.
    EXPECT_TRUE(controller.isAnimating());
    EXPECT_FALSE(controller.isTicking());
    // Twice the run's duration passes, and the run has not moved.
    testing_support::waitThrough(200ms);
    EXPECT_EQ(controller.value(), 0.0);
    EXPECT_FALSE(run.isComplete());
    controller.setTickerEnabled(true);
    EXPECT_TRUE(controller.isTicking());
    ASSERT_TRUE(QTest::qWaitFor([&] { return run.isComplete(); }, 2000));
}

TEST_F(AnimationControllerTest, StatusListenerChangingTheListenerListEndsTheNotification) {
    AnimationController controller(100ms);
    bool laterListenerCalled = false;
    // Adds a listener while the list is being gone through, which the controller refuses to
    // continue from. The listener after it is there to show that the notification ends at that
    // point.
    controller.addStatusListener([&](AnimationStatus) { controller.addStatusListener([](AnimationStatus) {}); });
    controller.addStatusListener([&](AnimationStatus) { laterListenerCalled = true; });

    try {
        // The change to the forward status is notified inside this call, so the error comes
        // straight out to the caller.
        controller.forward();
        FAIL() << "expected a concurrent-modification error";
    } catch (const toolkit::ConcurrentModificationError& error) {
        EXPECT_NE(std::string(error.what()).find("Concurrent modification"), std::string::npos);
    }
    EXPECT_FALSE(laterListenerCalled);
    // The run itself goes on; the error raised from a tick is reported, not thrown into Qt.
    ASSERT_TRUE(QTest::qWaitFor([&] { return controller.status() == AnimationStatus::completed; }, 2000));
    controller.stop();
}

TEST_F(AnimationControllerTest, FailingCompletionCallbackIsReportedAndOthersStillRun) {
    AnimationController controller(30ms);
    const AnimationRun run = controller.forward();
    bool laterCalled = false;
    // Registered before the good callback, so its exception would block that one if it were
    // allowed to end the round of callbacks.
    run.whenComplete([] { throw std::runtime_error("callback failed"); });
    run.whenComplete([&] { laterCalled = true; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return run.isComplete(); }, 2000));
    EXPECT_TRUE(laterCalled);
}

TEST_F(AnimationControllerTest, ListenerMayDestroyTheController) {
    // A raw pointer, because the listener deletes the controller itself; an owning pointer would
    // delete it a second time.
    auto* controller = new AnimationController(50ms);
    bool destroyed = false;
    QObject::connect(controller, &QObject::destroyed, [&] { destroyed = true; });
    controller->addStatusListener([&](AnimationStatus s) {
        if (s == AnimationStatus::completed) delete controller;
    });
    // Leaves one more listener to visit after the deleting one, so the controller has to notice
    // that it is gone before it goes on through its list.
    controller->addStatusListener([](AnimationStatus) {});
    const AnimationRun run = controller->forward();
    ASSERT_TRUE(QTest::qWaitFor([&] { return destroyed; }, 2000));
    // The run can be asked after its controller has been destroyed. It ended by reaching 1, so it
    // reads as complete and not as abandoned.
    EXPECT_TRUE(run.isComplete());
}

TEST_F(AnimationControllerTest, DestroyingTheControllerAbandonsItsRun) {
    auto controller = std::make_unique<AnimationController>(100ms);
    const AnimationRun run = controller->forward();
    // The event loop has not run since forward, so the run is still under way when its controller
    // goes. Abandoning it lets code that waits through orCancel learn that it will not complete.
    controller.reset();
    EXPECT_TRUE(run.isAbandoned());
}

}  // namespace
