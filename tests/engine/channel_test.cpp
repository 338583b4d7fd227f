// Channels, event streams, textures and the frame scheduler of the engine layer.
#include <gtest/gtest.h>
#include <tessa/engine/event_stream.h>
#include <tessa/engine/frame_scheduler.h>
#include <tessa/engine/method_channel.h>
#include <tessa/engine/plugin_registry.h>
#include <tessa/engine/texture.h>
#include <tessa/engine/unawaited.h>

#include <QApplication>
#include <QPainter>
#include <QThread>
#include <QWidget>
#include <optional>
#include <thread>

#include "support/event_loop.h"

namespace {

class Engine : public ::testing::Test {
protected:
    // The registry is a singleton, so a handler set in one test would still be there in the next.
    // Clearing the name after each test lets AChannelNobodyHandlesFailsWithNotImplemented pass in
    // whatever order the tests run.
    void TearDown() override { tessa::ChannelRegistry::instance().setHandler("test/channel", nullptr); }
};

// The outcome of one call: its value or the error it threw.
struct Outcome {
    // Set last, after a value or an error has been stored, so a test that waits for it can then
    // read the other two. A null error means the call succeeded.
    bool done = false;
    QVariant value;
    std::exception_ptr error;
};

// The method and arguments are taken by value because the coroutine keeps its own copies while it
// is suspended. The outcome is only pointed to, so it must outlive the call.
QCoro::Task<> callInto(Outcome* outcome, QString method, QVariant args) {
    try {
        outcome->value = co_await tessa::MethodChannel(QStringLiteral("test/channel")).invoke(method, args);
    } catch (...) {
        // Catching everything puts the error where the test can inspect it, instead of in a task
        // nobody awaits, and still lets done be set so that the wait ends.
        outcome->error = std::current_exception();
    }
    outcome->done = true;
}

TEST_F(Engine, RepliesArriveOnALaterTurnOfTheEventLoop) {
    tessa::ChannelRegistry::instance().setHandler(
        "test/channel",
        [](const tessa::MethodCall& call, const tessa::MethodResult& result) { result.success(call.arguments); });
    Outcome outcome;
    tessa::unawaited(callInto(&outcome, "echo", 42));
    EXPECT_FALSE(outcome.done);  // the handler answered at once, the caller hears it later
    testing_support::runUntil([&] { return outcome.done; });
    EXPECT_EQ(outcome.value.toInt(), 42);
    EXPECT_FALSE(outcome.error);
}

TEST_F(Engine, AChannelNobodyHandlesFailsWithNotImplemented) {
    Outcome outcome;
    tessa::unawaited(callInto(&outcome, "anything", {}));
    testing_support::runUntil([&] { return outcome.done; });
    ASSERT_TRUE(outcome.error);
    EXPECT_THROW(std::rethrow_exception(outcome.error), tessa::MissingPluginError);
}

TEST_F(Engine, PlatformErrorsAndUnknownMethodsReachTheCaller) {
    tessa::ChannelRegistry::instance().setHandler("test/channel",
                                                  [](const tessa::MethodCall& call, const tessa::MethodResult& result) {
                                                      if (call.method == "fail")
                                                          return result.error("bad", "it failed");
                                                      // Reached for methods other than "fail", since the
                                                      // return above keeps that call from replying twice.
                                                      // The caller sees the same MissingPluginError as on
                                                      // a channel without a handler.
                                                      result.notImplemented();
                                                  });
    // Both calls are under way on one channel before the event loop turns, so this also checks
    // that each reply reaches its own caller.
    Outcome failed, unknown;
    tessa::unawaited(callInto(&failed, "fail", {}));
    tessa::unawaited(callInto(&unknown, "other", {}));
    testing_support::runUntil([&] { return failed.done && unknown.done; });
    try {
        std::rethrow_exception(failed.error);
    } catch (const tessa::PlatformError& e) {
        EXPECT_EQ(e.code(), "bad");
        EXPECT_EQ(e.message(), "it failed");
    }
    EXPECT_THROW(std::rethrow_exception(unknown.error), tessa::MissingPluginError);
}

TEST_F(Engine, HandlersGoWithTheirRegistrar) {
    const auto echo = [](const tessa::MethodCall& call, const tessa::MethodResult& result) {
        result.success(call.arguments);
    };
    // Held by pointer so that the test can end the registrar's life halfway and watch what happens
    // to its handler.
    auto registrar = std::make_unique<tessa::PluginRegistrar>(QStringLiteral("First"), nullptr);
    registrar->setMethodCallHandler(QStringLiteral("test/channel"), echo);
    Outcome before;
    tessa::unawaited(callInto(&before, "echo", 1));
    ASSERT_TRUE(testing_support::runUntil([&] { return before.done; }));
    EXPECT_EQ(before.value.toInt(), 1);

    registrar.reset();
    Outcome after;
    tessa::unawaited(callInto(&after, "echo", 2));
    ASSERT_TRUE(testing_support::runUntil([&] { return after.done; }));
    ASSERT_TRUE(after.error);
    EXPECT_THROW(std::rethrow_exception(after.error), tessa::MissingPluginError);

    // A registrar that goes leaves alone the handler another one installed over its own.
    auto first = std::make_unique<tessa::PluginRegistrar>(QStringLiteral("First"), nullptr);
    // Lives until the end of the test, so its handler is still installed when the last call is
    // made.
    tessa::PluginRegistrar second(QStringLiteral("Second"), nullptr);
    first->setMethodCallHandler(QStringLiteral("test/channel"), echo);
    second.setMethodCallHandler(QStringLiteral("test/channel"), echo);
    first.reset();
    Outcome replaced;
    tessa::unawaited(callInto(&replaced, "echo", 3));
    ASSERT_TRUE(testing_support::runUntil([&] { return replaced.done; }));
    EXPECT_FALSE(replaced.error);
    EXPECT_EQ(replaced.value.toInt(), 3);
}

TEST_F(Engine, AReplyFromAnotherThreadArrivesOnTheUiThreadOnce) {
    tessa::ChannelRegistry::instance().setHandler(
        "test/channel", [](const tessa::MethodCall&, const tessa::MethodResult& result) {
            // The reply object is copied into the thread because the thread is detached and may
            // run after the handler has returned, when the reference it was given is no longer
            // valid.
            std::thread([result] {
                // The thread's address serves as a value that cannot be zero. Had the second reply
                // won, the outcome would hold 0 and the last check would fail.
                result.success(QVariant::fromValue<qulonglong>(reinterpret_cast<quintptr>(QThread::currentThread())));
                result.success(0);  // a second reply is ignored
            }).detach();
        });
    Outcome outcome;
    QThread* uiThread = QThread::currentThread();
    bool resumedOnUiThread = false;
    // The captures live in the lambda object, not in the coroutine's frame, so the lambda needs a
    // name that lasts until the coroutine has finished. Calling a temporary would leave the
    // references dangling once it resumes.
    auto task = [&]() -> QCoro::Task<> {
        co_await callInto(&outcome, "work", {});
        resumedOnUiThread = QThread::currentThread() == uiThread;
    };
    tessa::unawaited(task());
    testing_support::runUntil([&] { return outcome.done; });
    EXPECT_TRUE(resumedOnUiThread);
    EXPECT_NE(outcome.value.toULongLong(), 0u);
}

TEST_F(Engine, EventStreamsDeliverLaterAndStopWithTheirContext) {
    QList<int> received;
    auto context = std::make_unique<QObject>();
    tessa::EventStream("test/events").listen(context.get(), [&](const QVariant& v) { received << v.toInt(); });
    tessa::EventSink sink("test/events");
    sink.send(1);
    // Joining fixes the order, 1 before 2, and makes sure both were sent before the list is
    // checked. An empty list then shows that delivery is deferred, even for the event sent from
    // the UI thread.
    std::thread([sink] { sink.send(2); }).join();
    EXPECT_TRUE(received.isEmpty());
    testing_support::runUntil([&] { return received.size() == 2; });
    EXPECT_EQ(received, (QList<int>{1, 2}));

    context.reset();
    sink.send(3);
    // Gives the 3 a chance to arrive. Without this turn the list would be unchanged merely because
    // delivery comes later.
    QCoreApplication::processEvents();
    EXPECT_EQ(received, (QList<int>{1, 2}));
}

TEST_F(Engine, TextureCoalescesFramesAndReportsItsDisplaySize) {
    tessa::Texture texture;
    int notifications = 0;
    QSize reported;
    QObject::connect(&texture, &tessa::Texture::frameAvailable, [&] { ++notifications; });
    QObject::connect(&texture, &tessa::Texture::displaySizeChanged, [&](QSize s) { reported = s; });
    // The size tells the frames apart: 1x1, 2x2 and 3x3 are published before the event loop turns,
    // so one notification is expected and the 3x3 frame is the one kept.
    for (int i = 1; i <= 3; ++i) texture.publish(QImage(i, i, QImage::Format_RGBX8888));
    QCoreApplication::processEvents();
    EXPECT_EQ(notifications, 1);
    EXPECT_EQ(texture.currentFrame().size(), QSize(3, 3));
    // No event loop turn follows, so the signal has to be emitted within this call.
    texture.setDisplaySize(QSize(600, 338));
    EXPECT_EQ(reported, QSize(600, 338));
}

// Records whether a frame was being produced while it painted.
class ProbeWidget : public QWidget {
public:
    bool paintedInFrame = false;
    int paints = 0;

protected:
    void paintEvent(QPaintEvent*) override {
        ++paints;
        // Overwritten by each paint, so a test reads the state during the latest one.
        paintedInFrame = tessa::FrameScheduler::instance().isProducingFrame();
        QPainter(this).fillRect(rect(), Qt::black);
    }
};

TEST_F(Engine, PostFrameCallbacksRunRightAfterThePaint) {
    ProbeWidget window;
    window.resize(100, 100);
    tessa::FrameScheduler::instance().attach(&window);
    window.show();
    testing_support::runUntil([&] { return window.paints > 0; });

    bool ranOutsideFrame = false;
    // A count of paints is never negative, so -1 means that the callback has not run yet.
    int paintsWhenRan = -1;
    window.update();
    tessa::FrameScheduler::instance().addPostFrameCallback([&] {
        ranOutsideFrame = !tessa::FrameScheduler::instance().isProducingFrame();
        paintsWhenRan = window.paints;
    });
    // update() only schedules a paint, so this count still excludes it. If the window had painted
    // once so far, before is 1 and the callback must see 2: neither 1, which is too early, nor 3,
    // after a further paint.
    const int before = window.paints;
    testing_support::runUntil([&] { return paintsWhenRan >= 0; });
    EXPECT_TRUE(window.paintedInFrame);
    EXPECT_TRUE(ranOutsideFrame);
    EXPECT_EQ(paintsWhenRan, before + 1);
    // The scheduler is shared and outlives this window on the stack, so it is detached before the
    // window is destroyed.
    tessa::FrameScheduler::instance().attach(nullptr);
}

// Asking for a frame only to get the callback repaints nothing, least of all the video.
TEST_F(Engine, AFrameAskedForACallbackRepaintsNothing) {
    ProbeWidget window;
    window.resize(100, 100);
    auto* video = new ProbeWidget();
    // The window now owns the widget and deletes it. Being a child before show() also means that
    // it is shown together with the window.
    video->setParent(&window);
    video->setGeometry(10, 10, 50, 50);
    tessa::FrameScheduler::instance().attach(&window);
    window.show();
    ASSERT_TRUE(testing_support::runUntil([&] { return window.paints > 0 && video->paints > 0; }));

    // Taken once both widgets have had their first paint, so that paint cannot be mistaken for one
    // caused by the callbacks.
    const int windowPaints = window.paints, videoPaints = video->paints;
    int callbacks = 0;
    // All three are added before the loop turns and each must run, while both paint counts stay as
    // they were.
    for (int i = 0; i < 3; ++i) tessa::FrameScheduler::instance().addPostFrameCallback([&] { ++callbacks; });
    ASSERT_TRUE(testing_support::runUntil([&] { return callbacks == 3; }));
    EXPECT_EQ(window.paints, windowPaints);
    EXPECT_EQ(video->paints, videoPaints);

    // A widget made dirty meanwhile is still painted in the frame, before the callback.
    int videoPaintsWhenRan = -1;
    // Only the child is marked dirty. Its count is still videoPaints, as checked above, so the
    // callback must see exactly one more.
    video->update();
    tessa::FrameScheduler::instance().addPostFrameCallback([&] { videoPaintsWhenRan = video->paints; });
    ASSERT_TRUE(testing_support::runUntil([&] { return videoPaintsWhenRan >= 0; }));
    EXPECT_EQ(videoPaintsWhenRan, videoPaints + 1);
    tessa::FrameScheduler::instance().attach(nullptr);
}

}  // namespace
