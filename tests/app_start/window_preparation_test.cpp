/*
 * Runs the start-up window preparation against scripted channel handlers, so no real window is
 * touched. FakeWindow records the calls in order and keeps a small model that the replies are read
 * from and the setters change. The tests start the coroutines without awaiting them, then pump the
 * event loop until a call or a flag shows how far they got. Errors that escape are checked through
 * the captured stderr. The first group calls WindowManager directly, the second goes through
 * app::prepareWindow() with its fallback, and the last needs no window at all.
 */
#include <gtest/gtest.h>
#include <tessa/channels/screen_geometry.h>
#include <tessa/channels/window_control.h>
#include <tessa/engine/method_channel.h>
#include <tessa/engine/unawaited.h>

#include <QApplication>
#include <QEventLoop>
#include <QTimer>

#include "main.h"
#include "platform/system_chrome.h"
#include "platform/window_manager.h"
#include "support/event_loop.h"

namespace {

// A scripted window control: records each call and answers from a small window model.
struct FakeWindow {
    // Filled before the failure check, so a method that fails is listed too.
    QStringList calls;
    QString failingMethod;
    bool fullScreen = false, maximized = false, minimized = false;
    QRect bounds{10, 10, 800, 600};
    QSize minSize, maxSize;
    QVariantMap background;

    // The handler keeps `this`: the fake must stay alive and in place while calls can still
    // arrive.
    void install() {
        tessa::ChannelRegistry::instance().setHandler(
            tessa::channels::window_control::kName,
            [this](const tessa::MethodCall& call, const tessa::MethodResult& result) {
                calls << call.method;
                // Answers before the model changes, so a failed setter leaves no trace but its
                // entry in `calls`. The tests find this pair on stderr as
                // "PlatformException(window, cannot <method>)".
                if (call.method == failingMethod) return result.error("window", "cannot " + call.method);
                const QVariantMap a = call.arguments.toMap();
                const QString& m = call.method;
                if (m == "isFullScreen") return result.success(fullScreen);
                if (m == "isMaximized") return result.success(maximized);
                if (m == "isMinimized") return result.success(minimized);
                if (m == "setFullScreen") fullScreen = a["isFullScreen"].toBool();
                if (m == "unmaximize") maximized = false;
                if (m == "restore") minimized = false;
                if (m == "getBounds")
                    return result.success(QVariantMap{
                        {"x", bounds.x()}, {"y", bounds.y()}, {"width", bounds.width()}, {"height", bounds.height()}});
                if (m == "setBounds") {
                    // Size and position are applied independently: a call with only one of them
                    // keeps the other, as a real window would.
                    if (a.contains("width")) bounds.setSize(QSize(a["width"].toInt(), a["height"].toInt()));
                    if (a.contains("x")) bounds.moveTopLeft(QPoint(a["x"].toInt(), a["y"].toInt()));
                }
                if (m == "setMinimumSize") minSize = QSize(a["width"].toInt(), a["height"].toInt());
                if (m == "setMaximumSize") maxSize = QSize(a["width"].toInt(), a["height"].toInt());
                if (m == "setBackgroundColor") background = a;
                // Reached by the setters and by methods the model does not know, such as "show"
                // and "focus": they succeed with no value.
                result.success();
            });
        tessa::ChannelRegistry::instance().setHandler(
            tessa::channels::screen_geometry::kName,
            [](const tessa::MethodCall& call, const tessa::MethodResult& result) {
                // One display whose top 40 pixels are taken: the visible part is 1040 high and
                // starts at y 40. The difference lets a test tell which of the two areas was used
                // for placing.
                const QVariantMap display{
                    {"id", "d"},
                    {"bounds", QVariantMap{{"x", 0}, {"y", 0}, {"width", 1920}, {"height", 1080}}},
                    {"visibleBounds", QVariantMap{{"x", 0}, {"y", 40}, {"width", 1920}, {"height", 1040}}}};
                if (call.method == "getCursorScreenPoint") return result.success(QVariantMap{{"x", 5}, {"y", 5}});
                if (call.method == "getAllDisplays") return result.success(QVariantList{display});
                result.success(display);
            });
    }
};

// A failed show() throws at its co_await, so focus() is then never asked for.
QCoro::Task<> showThenFocus() {
    co_await app::WindowManager::show();
    co_await app::WindowManager::focus();
}

// No coroutine itself: it hands back the task, with showThenFocus as the step to run once the
// window is ready.
QCoro::Task<> prepare() {
    return app::WindowManager::waitUntilReadyToShow(app::startWindowOptions(), showThenFocus);
}

TEST(WindowPreparation, StepsInOrderWithTheStartOptions) {
    FakeWindow window;
    window.install();
    tessa::unawaited(prepare());
    // "focus" is the last call expected, so the whole sequence is recorded once it appears.
    testing_support::runUntil([&] { return window.calls.contains("focus"); });
    EXPECT_EQ(window.calls.join(','),
              "waitUntilReadyToShow,setTitleBarStyle,isFullScreen,isMaximized,isMinimized,setBounds,getBounds,"
              "setBounds,setMinimumSize,setMaximumSize,setBackgroundColor,setSkipTaskbar,show,focus");
    // Centred in the visible area: x = (1920 - 600) / 2 = 660, y = 40 + (1040 - 800) / 2 = 160.
    // Centring in the full 1080 would give y = 140.
    EXPECT_EQ(window.bounds, QRect(660, 160, 600, 800));
    EXPECT_EQ(window.minSize, QSize(300, 400));
    EXPECT_EQ(window.maxSize, QSize(600, 800));
    EXPECT_EQ(window.background, (QVariantMap{{"alpha", 0}, {"red", 0}, {"green", 0}, {"blue", 0}}));
}

TEST(WindowPreparation, AWindowBroughtBackFullScreenMaximisedAndMinimisedReturnsToNormalFirst) {
    FakeWindow window;
    window.fullScreen = window.maximized = window.minimized = true;
    window.install();
    tessa::unawaited(prepare());
    testing_support::runUntil([&] { return window.calls.contains("focus"); });
    const QStringList calls = window.calls;
    // Skips "waitUntilReadyToShow" and "setTitleBarStyle". Each query that answers true is
    // followed by its undoing before the next query, and all three come before the first
    // "setBounds".
    EXPECT_EQ(calls.mid(2, 7), (QStringList{"isFullScreen", "setFullScreen", "isMaximized", "unmaximize", "isMinimized",
                                            "restore", "setBounds"}));
    EXPECT_FALSE(window.fullScreen || window.maximized || window.minimized);
    EXPECT_EQ(window.bounds.size(), QSize(600, 800));
}

TEST(WindowPreparation, AFailingStepStopsTheRestAndSurfacesAsAnUnhandledError) {
    FakeWindow window;
    window.failingMethod = "setMinimumSize";
    window.install();
    ::testing::internal::CaptureStderr();
    tessa::unawaited(prepare());
    // The call is recorded before its reply is handled, so at this point the error has not
    // necessarily reached the coroutine.
    testing_support::runUntil([&] { return window.calls.contains("setMinimumSize"); });
    testing_support::drainEvents();  // the failed reply, and its report
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(window.calls.last(), "setMinimumSize");
    EXPECT_FALSE(window.calls.contains("show"));
    EXPECT_NE(err.find("Unhandled Exception: PlatformException(window, cannot setMinimumSize)"), std::string::npos)
        << err;
}

// The preparation main starts: a failed step is reported, and the window is shown anyway.
TEST(StartWindowPreparation, AFailedStepIsReportedThenTheWindowIsShownAnyway) {
    FakeWindow window;
    window.failingMethod = "setMinimumSize";
    window.install();
    ::testing::internal::CaptureStderr();
    bool finished = false;
    // The lambda has a name because the coroutine reads its captures through it after each
    // suspension; a temporary would be gone by then.
    auto run = [&]() -> QCoro::Task<> {
        co_await app::prepareWindow();
        finished = true;
    };
    tessa::unawaited(run());
    ASSERT_TRUE(testing_support::runUntil([&] { return finished; }));
    const std::string err = ::testing::internal::GetCapturedStderr();
    // The steps left after the failure, "setBackgroundColor" and "setSkipTaskbar", are skipped;
    // only showing and focusing follow.
    EXPECT_EQ(window.calls.mid(window.calls.indexOf("setMinimumSize")),
              (QStringList{"setMinimumSize", "show", "focus"}));
    EXPECT_NE(err.find("Unhandled Exception: PlatformException(window, cannot setMinimumSize)"), std::string::npos)
        << err;
    // The second message belongs to a failed fallback, and here the fallback works.
    EXPECT_EQ(err.find("cannot be shown"), std::string::npos) << err;
}

TEST(StartWindowPreparation, AWindowThatCannotBeShownEndsTheApplicationWithAMessage) {
    FakeWindow window;
    window.failingMethod = "show";
    window.install();
    ::testing::internal::CaptureStderr();
    bool finished = false;
    auto run = [&]() -> QCoro::Task<> {
        co_await app::prepareWindow();
        finished = true;
    };
    // The quit ends this event loop with the application's exit code.
    QEventLoop loop;
    // Ends a run in which no quit comes: exec() then returns -1 and the check fails instead of
    // hanging.
    QTimer::singleShot(10000, &loop, [&] { loop.exit(-1); });
    tessa::unawaited(run());
    EXPECT_EQ(loop.exec(), 1);
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_TRUE(finished);
    // Once as a step of the preparation and once as the fallback; no "focus" is needed to end the
    // run.
    EXPECT_EQ(window.calls.count("show"), 2);
    EXPECT_NE(err.find("Unhandled Exception: PlatformException(window, cannot show)"), std::string::npos) << err;
    EXPECT_NE(err.find("The window cannot be shown (PlatformException(window, cannot show)); quitting."),
              std::string::npos)
        << err;
}

// With nobody to answer, the await must still end normally: `finished` is set and nothing is
// reported as unhandled.
TEST(SystemChrome, OrientationRequestsFindNoHandlerAndAreSwallowed) {
    bool finished = false;
    const QList<app::DeviceOrientation> landscape{app::DeviceOrientation::landscapeLeft};
    auto request = [&]() -> QCoro::Task<> {
        co_await app::SystemChrome::setPreferredOrientations(landscape);
        finished = true;
    };
    ::testing::internal::CaptureStderr();
    tessa::unawaited(request());
    testing_support::runUntil([&] { return finished; });
    EXPECT_TRUE(finished);
    EXPECT_EQ(::testing::internal::GetCapturedStderr().find("Unhandled"), std::string::npos);
}

}  // namespace
