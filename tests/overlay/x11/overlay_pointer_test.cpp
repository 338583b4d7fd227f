// The overlay on the real page over a real video (libmpv, a video made by ffmpeg), driven by
// real pointer input through the X server (xdotool): a click hides and shows the bars, a
// double click pauses and plays, a drag seeks where the bubble said, the lock holds.
#include <gtest/gtest.h>
#include <tessa/engine/plugin_registry.h>
#include <toolkit/icon_button.h>
#include <toolkit/opacity_fade.h>

#include <QApplication>
#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QWindow>
#include <clocale>

#include "player/lock_state.h"
#include "player/video_player_utils.h"
#include "support/event_loop.h"
#include "video/test_videos.h"
#include "video_engine_plugin.h"
#include "widget/lock_icon.h"
#include "widget/video_player_gestures.h"
#include "widget/video_player_page.h"

using app::VideoPlayerState;
using app::VideoPlayerUtils;
using testing_support::drainEvents;
using testing_support::runUntil;
using testing_support::waitThrough;
using namespace std::chrono_literals;

namespace {

// Runs xdotool with the given arguments and keeps the event loop turning while it works.
bool xdotool(const QStringList& args) {
    QProcess process;
    process.start(QStringLiteral("xdotool"), args);
    if (!process.waitForStarted(5000)) return false;
    runUntil([&] { return process.state() == QProcess::NotRunning; }, 10000);
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}
bool moveTo(QPoint p) {
    return xdotool({"mousemove", "--sync", QString::number(p.x()), QString::number(p.y())});
}

class OverlayPointer : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        std::setlocale(LC_NUMERIC, "C");
        qputenv("TESSA_AUDIO_NULL", "1");
        registrar = new tessa::PluginRegistrar(QStringLiteral("VideoEnginePlugin"), nullptr);
        host::VideoEnginePlugin::registerWithRegistrar(registrar);
    }
    static void TearDownTestSuite() {
        VideoPlayerUtils::dispose();
        drainEvents();
        delete registrar;
    }
    static inline tessa::PluginRegistrar* registrar = nullptr;

    QTemporaryDir dir;
    QWidget window;
    app::detail::VideoPlayerPageState* page = nullptr;
    QString shots = qEnvironmentVariable("TESSA_SCREENSHOT_DIR");

    void SetUp() override {
        if (QGuiApplication::platformName() != QLatin1String("xcb")) GTEST_SKIP() << "needs an X display";
        if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty()) GTEST_SKIP() << "needs xdotool";
        window.resize(600, 800);
        window.move(0, 0);
        auto* outer = new app::VideoPlayerPage(&window);
        outer->setGeometry(window.rect());
        page = outer->findChild<app::detail::VideoPlayerPageState*>();
        window.show();
        ASSERT_TRUE(runUntil([&] { return window.isVisible() && window.windowHandle()->isExposed(); }));
        window.activateWindow();
    }
    void TearDown() override {
        app::lockState = false;
        VideoPlayerUtils::dispose();
        drainEvents();
    }

    app::detail::VideoPlayerGesturesState* layer() const {
        auto* gestures = qobject_cast<app::VideoPlayerGestures*>(page->videoArea());
        return gestures ? gestures->state() : nullptr;
    }
    app::detail::VideoPlayerBarState* bar(int index) const {
        return static_cast<app::detail::VideoPlayerBarState*>(layer()->childWidgets().at(index));
    }
    double topOpacity() const { return bar(1)->fade()->currentOpacity(); }
    double bottomOpacity() const { return bar(3)->fade()->currentOpacity(); }
    bool barsSettleAt(double opacity) {
        return runUntil([&] { return topOpacity() == opacity && bottomOpacity() == opacity; }, 3000);
    }
    QPoint global(QWidget* widget, QPoint local) const { return widget->mapToGlobal(local); }
    void shoot(const QString& name) {
        const QImage image = window.screen()->grabWindow(window.winId()).toImage();
        image.save(dir.filePath(name));
        if (!shots.isEmpty()) {
            QDir().mkpath(shots);
            image.save(shots + QLatin1Char('/') + name);
        }
    }
    void openVideo(double seconds) {
        const QString path =
            testing_support::makeVideo(dir.path(), {QStringLiteral("lesson.MP4"), 640, 360, seconds, false});
        ASSERT_FALSE(path.isEmpty()) << "ffmpeg could not make the video";
        [](QString p) -> QCoro::Task<> { co_await VideoPlayerUtils::playVideo(p); }(path);
        ASSERT_TRUE(runUntil([&] { return layer() && VideoPlayerUtils::state() == VideoPlayerState::playing; }, 20000));
        drainEvents();
    }
    bool waitForState(VideoPlayerState state) {
        return runUntil([&] { return VideoPlayerUtils::state() == state; }, 5000);
    }
};

TEST_F(OverlayPointer, ClicksDoubleClicksDragsAndTheLock) {
    openVideo(20);
    QWidget* area = layer();
    const QPoint centre = global(area, area->rect().center());

    // Bars shown at first.
    ASSERT_TRUE(barsSettleAt(1.0));
    shoot(QStringLiteral("overlay-bars-shown.png"));

    // A click hides the bars (after the double-click wait), the next shows them again.
    ASSERT_TRUE(moveTo(centre));
    ASSERT_TRUE(xdotool({"click", "1"}));
    ASSERT_TRUE(barsSettleAt(0.0));
    shoot(QStringLiteral("overlay-bars-hidden.png"));
    ASSERT_TRUE(xdotool({"click", "1"}));
    ASSERT_TRUE(barsSettleAt(1.0));
    // Still playing: they hide by themselves 3 s later.
    ASSERT_TRUE(runUntil([&] { return topOpacity() == 0.0; }, 6000));

    // A double click pauses, another plays; neither shows the bars.
    ASSERT_TRUE(xdotool({"click", "--repeat", "2", "--delay", "80", "1"}));
    ASSERT_TRUE(waitForState(VideoPlayerState::paused));
    ASSERT_TRUE(xdotool({"click", "--repeat", "2", "--delay", "80", "1"}));
    ASSERT_TRUE(waitForState(VideoPlayerState::playing));
    // A click taken for a tap would show the bars once the double-click wait (300 ms) is over.
    waitThrough(400ms);
    EXPECT_EQ(topOpacity(), 0.0);
    ASSERT_TRUE(xdotool({"click", "--repeat", "2", "--delay", "80", "1"}));
    ASSERT_TRUE(waitForState(VideoPlayerState::paused));
    waitThrough(400ms);
    EXPECT_EQ(topOpacity(), 0.0);

    // A drag of a quarter of the width to the right, held while the bubble shows.
    const QPoint from = global(area, QPoint(150, area->height() / 2));
    ASSERT_TRUE(moveTo(from));
    ASSERT_TRUE(xdotool({"mousedown", "1"}));
    for (int step = 1; step <= 6; ++step) ASSERT_TRUE(moveTo(from + QPoint(step * 25, 0)));
    auto* bubble = layer()->_percentageWidget.data();
    ASSERT_TRUE(runUntil([&] { return bubble->isVisible(); }, 2000));
    // The bubble says where the last movement points.
    ASSERT_TRUE(runUntil([&] { return layer()->_movePan == 6 * 25; }, 2000)) << layer()->_movePan;
    const QString said = bubble->_text;
    shoot(QStringLiteral("overlay-seek-bubble.png"));
    ASSERT_TRUE(xdotool({"mouseup", "1"}));
    const auto match = QRegularExpression(QStringLiteral("^快进至：(\\d+):(\\d\\d)$")).match(said);
    ASSERT_TRUE(match.hasMatch()) << said.toStdString();
    const int target = match.captured(1).toInt() * 60 + match.captured(2).toInt();
    EXPECT_GT(target, 0);
    ASSERT_TRUE(runUntil([&] { return !bubble->isVisible(); }, 2000));
    ASSERT_TRUE(runUntil([&] { return VideoPlayerUtils::position().count() / 1000000 == target; }, 5000))
        << "sought to " << VideoPlayerUtils::position().count() << " us, the bubble said " << said.toStdString();

    // The lock: a press on the padlock hides the bars; then clicks, double clicks and drags do
    // nothing.
    ASSERT_TRUE(moveTo(centre));
    ASSERT_TRUE(xdotool({"click", "1"}));  // show the controls first
    ASSERT_TRUE(barsSettleAt(1.0));
    auto* lockButton = layer()->findChild<toolkit::IconButton*>(QStringLiteral("lockButton"));
    ASSERT_NE(lockButton, nullptr);
    ASSERT_TRUE(moveTo(global(lockButton, lockButton->rect().center())));
    ASSERT_TRUE(xdotool({"click", "1"}));
    ASSERT_TRUE(runUntil([] { return app::lockState; }, 2000));
    ASSERT_TRUE(barsSettleAt(0.0));
    shoot(QStringLiteral("overlay-locked.png"));
    const auto position = VideoPlayerUtils::position();
    ASSERT_TRUE(moveTo(centre));
    ASSERT_TRUE(xdotool({"click", "1"}));
    ASSERT_TRUE(xdotool({"click", "--repeat", "2", "--delay", "80", "1"}));
    ASSERT_TRUE(xdotool({"mousedown", "1"}));
    for (int step = 1; step <= 4; ++step) ASSERT_TRUE(moveTo(centre + QPoint(step * 30, 0)));
    EXPECT_FALSE(bubble->isVisible());
    ASSERT_TRUE(xdotool({"mouseup", "1"}));
    // Anything these did would show by the end of the double-click wait and of a fade.
    waitThrough(600ms);
    EXPECT_EQ(topOpacity(), 0.0);
    EXPECT_EQ(VideoPlayerUtils::state(), VideoPlayerState::paused);
    EXPECT_EQ(VideoPlayerUtils::position(), position);

    // Unlocking shows the bars again.
    ASSERT_TRUE(moveTo(global(lockButton, lockButton->rect().center())));
    ASSERT_TRUE(xdotool({"click", "1"}));
    ASSERT_TRUE(runUntil([] { return !app::lockState; }, 2000));
    ASSERT_TRUE(barsSettleAt(1.0));
}

}  // namespace
