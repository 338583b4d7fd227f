// The player controller against a scripted engine on the channel.
#include "player/video_player_utils.h"

#include <gtest/gtest.h>
#include <toolkit/texture_view.h>

#include <QApplication>

#include "fake_video_engine.h"
#include "player/lock_state.h"
#include "support/event_loop.h"
#include "support/task_runner.h"

using app::VideoPlayerState;
using app::VideoPlayerUtils;
using namespace std::chrono_literals;
using testing_support::finish;
using testing_support::runUntil;
using testing_support::start;

namespace {

// Everything already sent has arrived.
void settle() {
    // Needed before checking anything the fake engine was told or has reported, because those
    // messages travel through the event loop.
    testing_support::drainEvents();
}

// Pairs the controller, whose state is static and outlives a test, with a new fake engine for each
// test. SetUp subscribes to all three kinds of report under keyA, and TearDown empties the
// controller again so that nothing carries over.
class ControllerTest : public ::testing::Test {
protected:
    testing_support::FakeVideoEngine engine;
    // The values are never read; two separate members simply have two different addresses.
    int keyA = 0, keyB = 0;  // subscriber identities

    // What one open reported. The view itself dies at the end of the callback, so its kind and
    // ratio are noted while it exists; the ratio is 0 when it is no video view.
    struct Open {
        bool flag;
        bool isVideoView;
        double aspectRatio;
    };
    std::vector<Open> opens;
    std::vector<VideoPlayerState> states;
    std::vector<int> seconds;

    void SetUp() override {
        VideoPlayerUtils::initializedListener(&keyA, [this](bool flag, std::unique_ptr<QWidget> view) {
            auto* video = qobject_cast<toolkit::TextureView*>(view.get());
            opens.push_back({flag, video != nullptr, video ? video->aspectRatio() : 0.0});
        });
        VideoPlayerUtils::statusListener(&keyA, [this](VideoPlayerState s) { states.push_back(s); });
        VideoPlayerUtils::positionListener(&keyA, [this](int s) { seconds.push_back(s); });
    }
    void TearDown() override {
        // Runs while the fake engine and the lists still exist, so the controller can drop its
        // instance and the callbacks that point into this fixture before they are destroyed.
        VideoPlayerUtils::dispose();
        settle();
    }

    // Opens a path, waits, and returns the id of the newest player the fake has created, which
    // tests use to send reports in that player's name.
    qint64 openOk(const QString& path = QStringLiteral("/videos/a.MP4")) {
        const auto outcome = finish(VideoPlayerUtils::playVideo(path));
        EXPECT_TRUE(outcome->done);
        EXPECT_FALSE(outcome->error);
        return engine.lastId();
    }
};

TEST_F(ControllerTest, OpenReportsTheViewThenPlays) {
    engine.sizeForNewPlayers = QSize(640, 480);
    const qint64 id = openOk();
    ASSERT_EQ(opens.size(), 1u);
    EXPECT_TRUE(opens[0].flag);
    EXPECT_TRUE(opens[0].isVideoView);
    EXPECT_DOUBLE_EQ(opens[0].aspectRatio, 640.0 / 480.0);
    EXPECT_EQ(states, std::vector<VideoPlayerState>{VideoPlayerState::playing});
    EXPECT_EQ(VideoPlayerUtils::url(), QStringLiteral("/videos/a.MP4"));
    EXPECT_EQ(VideoPlayerUtils::duration(), 10s);
    EXPECT_TRUE(VideoPlayerUtils::isInitialized());
    EXPECT_EQ(VideoPlayerUtils::state(), VideoPlayerState::playing);
    // The list is written with the id 1 as a placeholder and then given the real one: for id 7 it
    // becomes "create 7", "initialize 7", "play 7". Comparing the whole list also shows that no
    // further call was made.
    EXPECT_EQ(engine.calls,
              (QStringList{QStringLiteral("create 1"), QStringLiteral("initialize 1"), QStringLiteral("play 1")})
                  .replaceInStrings("1", QString::number(id)));
}

TEST_F(ControllerTest, AFailedOpenReportsFalseWithAnEmptyViewAndStops) {
    engine.brokenPaths << QStringLiteral("/videos/broken.MP4");
    finish(VideoPlayerUtils::playVideo(QStringLiteral("/videos/broken.MP4")));
    ASSERT_EQ(opens.size(), 1u);
    EXPECT_FALSE(opens[0].flag);
    // A subscriber still receives a widget when the open fails, only not a video view.
    EXPECT_FALSE(opens[0].isVideoView);
    EXPECT_TRUE(VideoPlayerUtils::url().isEmpty());
    EXPECT_EQ(VideoPlayerUtils::state(), VideoPlayerState::stopped);
    EXPECT_FALSE(VideoPlayerUtils::isInitialized());
    // The controller was stopped before the open and still is, so there is no change of state to
    // report.
    EXPECT_TRUE(states.empty());
}

TEST_F(ControllerTest, AnEmptyPathChangesNothing) {
    openOk();
    // Compares the number of calls of every kind, so any message to the engine would show, not
    // just a new open.
    const int callsBefore = engine.calls.size();
    finish(VideoPlayerUtils::playVideo(QString()));
    finish(VideoPlayerUtils::playerHandle(QString()));  // empty path while a video is open: nothing
    EXPECT_EQ(engine.calls.size(), callsBefore);
    EXPECT_EQ(VideoPlayerUtils::state(), VideoPlayerState::playing);
}

TEST_F(ControllerTest, PlayVideoWithTheOpenPathReopensIt) {
    const qint64 first = openOk();
    const qint64 second = openOk();
    EXPECT_NE(first, second);
    EXPECT_EQ(engine.count(QStringLiteral("create")), 2);
    // The old instance's dispose may still be on its way when the second open is done.
    settle();
    EXPECT_TRUE(engine.disposed.contains(first));
    EXPECT_EQ(engine.count(QStringLiteral("pause")), 1);  // the playing instance was paused first
    EXPECT_EQ(opens.size(), 2u);
}

TEST_F(ControllerTest, PositionSubscribersHearEachWholeSecondOnce) {
    const qint64 id = openOk();
    // In whole seconds these are 0, 0, 0, 1, 1, 2, 2, 3. Fractions are cut off, not rounded:
    // 999,999 is still second 0.
    for (qint64 us : {0LL, 400'000LL, 999'999LL, 1'000'000LL, 1'500'000LL, 2'000'000LL, 2'100'000LL, 3'999'000LL})
        engine.report(id, us);
    settle();
    // The last second sent starts at 0, so a first video's 0 is not sent again.
    EXPECT_EQ(seconds, (std::vector<int>{1, 2, 3}));
    // Subscribers hear whole seconds, but the controller keeps the exact position.
    EXPECT_EQ(VideoPlayerUtils::position(), 3'999'000us);

    // The next video starts at 0 again, and that is news.
    seconds.clear();
    const qint64 next = openOk(QStringLiteral("/videos/b.MP4"));
    for (qint64 us : {0LL, 300'000LL, 1'000'000LL}) engine.report(next, us);
    settle();
    EXPECT_EQ(seconds, (std::vector<int>{0, 1}));
}

TEST_F(ControllerTest, NoPositionReportsDuringTheControllersOwnSeek) {
    const qint64 id = openOk();
    // The fake now keeps back its answer to a seek until releaseSeek, which holds the controller
    // in the middle of the operation.
    engine.holdSeeks = true;
    // Must be start: finish would sit out its timeout, as the answer is released only further
    // down.
    auto seek = start(VideoPlayerUtils::seekTo(7'200'000us));
    settle();
    engine.report(id, 3'000'000);
    engine.report(id, 5'000'000);
    settle();
    EXPECT_TRUE(seconds.empty());
    engine.releaseSeek(id);
    runUntil([&] { return seek->done; });
    EXPECT_FALSE(seek->error);
    engine.report(id, 7'300'000);
    settle();
    // The 3 and 5 reported during the seek are dropped, not delivered late, and reports are heard
    // again once it is over.
    EXPECT_EQ(seconds, std::vector<int>{7});
}

// Mended fault: a failed seek used to leave position reports silenced until the next open.
TEST_F(ControllerTest, AFailedSeekFailsToTheCallerAndReportsResume) {
    const qint64 id = openOk();
    engine.holdSeeks = true;
    // Combined with holdSeeks, the seek first hangs and then fails when released, so the failure
    // arrives while reports are silenced.
    engine.failSeeks = true;
    auto seek = start(VideoPlayerUtils::seekTo(4s));
    settle();
    engine.releaseSeek(id);
    runUntil([&] { return seek->done; });
    EXPECT_TRUE(seek->error);
    // Heard only if the failing path lifts the silence as well as the successful one.
    engine.report(id, 2'000'000);
    settle();
    EXPECT_EQ(seconds, std::vector<int>{2});
}

TEST_F(ControllerTest, SeekBeforeAnyOpenDoesNothing) {
    // The task ends normally with nothing sent, so a caller need not check for an open video
    // first.
    auto seek = finish(VideoPlayerUtils::seekTo(3s));
    EXPECT_TRUE(seek->done);
    EXPECT_EQ(engine.count(QStringLiteral("seekTo")), 0);
}

TEST_F(ControllerTest, CompletedOnceAtTheEnd) {
    const qint64 id = openOk();
    // The end is signalled three times over: by the engine, by a position equal to the duration,
    // and by the engine again. Subscribers must hear of it once.
    engine.reachEnd(id);
    engine.report(id, 10'000'000);
    engine.reachEnd(id);
    settle();
    EXPECT_EQ(states, (std::vector<VideoPlayerState>{VideoPlayerState::playing, VideoPlayerState::completed}));
    EXPECT_EQ(VideoPlayerUtils::position(), 10s);
}

TEST_F(ControllerTest, PlayerHandleTogglesAndReplaysAfterTheEnd) {
    const qint64 id = openOk();
    const QString url = VideoPlayerUtils::url();
    // With the open path the call acts on the current state: playing pauses, paused resumes,
    // completed starts over.
    finish(VideoPlayerUtils::playerHandle(url));
    EXPECT_EQ(VideoPlayerUtils::state(), VideoPlayerState::paused);
    finish(VideoPlayerUtils::playerHandle(url));
    EXPECT_EQ(VideoPlayerUtils::state(), VideoPlayerState::playing);

    engine.reachEnd(id);
    settle();
    EXPECT_EQ(VideoPlayerUtils::state(), VideoPlayerState::completed);
    finish(VideoPlayerUtils::playerHandle(url));
    EXPECT_EQ(VideoPlayerUtils::state(), VideoPlayerState::playing);
    EXPECT_EQ(engine.player(id).position, 0);              // the engine starts again from zero
    EXPECT_EQ(engine.count(QStringLiteral("create")), 1);  // toggling never reopens
    EXPECT_EQ(states, (std::vector<VideoPlayerState>{VideoPlayerState::playing, VideoPlayerState::paused,
                                                     VideoPlayerState::playing, VideoPlayerState::completed,
                                                     VideoPlayerState::playing}));
}

// The position can reach the end a moment before the engine stops saying it plays: a tap
// then must replay the ended video, not pause it.
TEST_F(ControllerTest, PlayerHandleReplaysWhenTheEndArrivesBeforeTheEngineStops) {
    const qint64 id = openOk();
    // Reports a position equal to the duration without stopping the fake, which leaves it at the
    // end but still playing.
    engine.report(id, engine.player(id).duration);
    settle();
    ASSERT_EQ(VideoPlayerUtils::state(), VideoPlayerState::completed);
    // Makes sure the awkward moment really exists; if the fake had stopped, the test would prove
    // nothing.
    ASSERT_TRUE(engine.player(id).playing);
    finish(VideoPlayerUtils::playerHandle(VideoPlayerUtils::url()));
    EXPECT_EQ(VideoPlayerUtils::state(), VideoPlayerState::playing);
    EXPECT_EQ(engine.player(id).position, 0);
    EXPECT_EQ(engine.count(QStringLiteral("pause")), 0);
}

TEST_F(ControllerTest, PlayerHandleWithAnotherPathOpensIt) {
    openOk();
    finish(VideoPlayerUtils::playerHandle(QStringLiteral("/videos/b.MP4")));
    EXPECT_EQ(VideoPlayerUtils::url(), QStringLiteral("/videos/b.MP4"));
    // Unlike a toggle on the open path, another path creates a second instance.
    EXPECT_EQ(engine.count(QStringLiteral("create")), 2);
}

TEST_F(ControllerTest, PauseAndResumeFollowTheEnginesOwnFlag) {
    const qint64 id = openOk();
    finish(VideoPlayerUtils::resumeVideo());  // already playing: nothing
    // The single play is the one the open made; the count shows that resuming a playing video
    // sends nothing.
    EXPECT_EQ(engine.count(QStringLiteral("play")), 1);
    finish(VideoPlayerUtils::pauseVideo());
    EXPECT_EQ(VideoPlayerUtils::state(), VideoPlayerState::paused);
    finish(VideoPlayerUtils::pauseVideo());  // already paused: nothing
    EXPECT_EQ(engine.count(QStringLiteral("pause")), 1);
    finish(VideoPlayerUtils::resumeVideo());
    EXPECT_EQ(VideoPlayerUtils::state(), VideoPlayerState::playing);
    EXPECT_TRUE(engine.player(id).playing);
}

// A pause the engine makes at a stop is the controller's state too, heard once; the pause the
// engine reports just before the end stays part of the completion.
TEST_F(ControllerTest, ThePauseAtAStopIsReportedAndTheEndStaysACompletion) {
    const qint64 id = openOk();
    finish(VideoPlayerUtils::pauseAt(3s));
    // The fake pauses by itself at the stop, without a call from the controller. The report that
    // follows, at the same position, must not announce the pause again.
    engine.reachStop(id);
    engine.report(id, 3'000'000);
    settle();
    EXPECT_EQ(VideoPlayerUtils::state(), VideoPlayerState::paused);
    EXPECT_EQ(states, (std::vector<VideoPlayerState>{VideoPlayerState::playing, VideoPlayerState::paused}));

    // The controller took over the engine's pause, so the toggle resumes here instead of pausing
    // once more.
    finish(VideoPlayerUtils::playerHandle(VideoPlayerUtils::url()));
    finish(VideoPlayerUtils::pauseAt(5s));
    finish(VideoPlayerUtils::pauseAt(std::nullopt));  // cleared: the end is no stop
    engine.reachEnd(id);
    settle();
    // No paused stands before completed, although the engine stops playing at the end too.
    EXPECT_EQ(states, (std::vector<VideoPlayerState>{VideoPlayerState::playing, VideoPlayerState::paused,
                                                     VideoPlayerState::playing, VideoPlayerState::completed}));
}

TEST_F(ControllerTest, RemovingByKeyRemovesEveryRecordOfThatKeyOnly) {
    std::vector<int> heardByB;
    VideoPlayerUtils::positionListener(&keyB, [&](int s) { heardByB.push_back(s); });
    // With the one from SetUp, keyA now has two position records, and this one sits between those
    // of keyB. Removing keyA must take both and leave the neighbours alone.
    VideoPlayerUtils::positionListener(&keyA, [this](int s) { seconds.push_back(100 + s); });
    VideoPlayerUtils::positionListener(&keyB, [&](int s) { heardByB.push_back(200 + s); });
    VideoPlayerUtils::removePositionListener(&keyA);
    const qint64 id = openOk();
    engine.report(id, 1'000'000);
    settle();
    EXPECT_TRUE(seconds.empty());
    // Both records of keyB hear second 1, in the order they were added: 1, then 200 + 1.
    EXPECT_EQ(heardByB, (std::vector<int>{1, 201}));

    VideoPlayerUtils::removeStatusListener(&keyA);
    VideoPlayerUtils::removeInitializedListener(&keyA);
    openOk();
    // Still the single entry from the first open; the second one reached nobody under keyA.
    EXPECT_EQ(states.size(), 1u);
    EXPECT_EQ(opens.size(), 1u);
    // The callbacks refer to a list local to this test, which is gone by the time TearDown runs.
    VideoPlayerUtils::removePositionListener(&keyB);
}

// Each subscriber owns the view it receives: one of its own, which it keeps or drops as it likes.
TEST_F(ControllerTest, EachOpenSubscriberGetsAViewOfItsOwn) {
    engine.brokenPaths << QStringLiteral("/videos/broken.MP4");
    // Runs once with a good path and once with a broken one, as the empty view of a failed open
    // must be separate for each subscriber too.
    for (const QString& path : {QStringLiteral("/videos/a.MP4"), QStringLiteral("/videos/broken.MP4")}) {
        SCOPED_TRACE(path.toStdString());
        std::unique_ptr<QWidget> kept, dropped;
        // Two records under one key count as two subscribers, so each is called with its own view.
        VideoPlayerUtils::initializedListener(&keyB,
                                              [&](bool, std::unique_ptr<QWidget> view) { kept = std::move(view); });
        VideoPlayerUtils::initializedListener(&keyB,
                                              [&](bool, std::unique_ptr<QWidget> view) { dropped = std::move(view); });
        finish(VideoPlayerUtils::playVideo(path));
        ASSERT_NE(kept, nullptr);
        ASSERT_NE(dropped, nullptr);
        EXPECT_NE(kept.get(), dropped.get());
        // QPointer turns null when its widget is destroyed, so it shows whether deleting one view
        // took the other with it.
        QPointer<QWidget> keptView = kept.get();
        dropped.reset();
        EXPECT_FALSE(keptView.isNull());
        // The callbacks point at the two locals of this round, so they must go before the next
        // round or the end of the loop.
        VideoPlayerUtils::removeInitializedListener(&keyB);
    }
}

// Subscribers that change the pools while they are being told: a subscription made during a
// notification hears the next one only, one removed is not called, and a dispose ends it.
TEST_F(ControllerTest, PoolsChangedDuringANotification) {
    QStringList heard;
    int keyC = 0, keyD = 0;
    VideoPlayerUtils::initializedListener(&keyB, [&](bool, std::unique_ptr<QWidget>) {
        heard << QStringLiteral("B");
        // The second time round B changes nothing; otherwise it would add another D with every
        // open.
        if (heard.count(QStringLiteral("B")) > 1) return;
        VideoPlayerUtils::removeInitializedListener(&keyC);
        VideoPlayerUtils::initializedListener(&keyD, [&](bool, std::unique_ptr<QWidget>) { heard << "D"; });
    });
    // Subscribed after B, so in the first round it is still waiting for its turn when B removes
    // it.
    VideoPlayerUtils::initializedListener(&keyC, [&](bool, std::unique_ptr<QWidget>) { heard << "C"; });
    openOk();
    // C was removed before its turn, and D, added in the middle of the round, has to wait for the
    // next.
    EXPECT_EQ(heard, QStringList{"B"});
    openOk();
    EXPECT_EQ(heard, (QStringList{"B", "B", "D"}));

    // The page goes away while the controller tells it that the video ended.
    const qint64 id = openOk(QStringLiteral("/videos/b.MP4"));
    VideoPlayerUtils::statusListener(&keyB, [](VideoPlayerState state) {
        if (state == VideoPlayerState::completed) VideoPlayerUtils::dispose();
    });
    // Added after the subscriber that disposes, so it would be next in line; the dispose has to
    // end the round before it is called.
    VideoPlayerUtils::statusListener(&keyC, [&](VideoPlayerState) { heard << "C"; });
    // Clears what the opens above left, so that only reports from the end of the video are
    // compared.
    states.clear();
    seconds.clear();
    engine.reachEnd(id);
    settle();
    // The fixture's own subscriber was added first and is told before the dispose happens.
    EXPECT_EQ(states, std::vector<VideoPlayerState>{VideoPlayerState::completed});
    EXPECT_EQ(heard.count(QStringLiteral("C")), 0);
    // The dispose also keeps the final position from being sent after the state.
    EXPECT_TRUE(seconds.empty());
    EXPECT_EQ(VideoPlayerUtils::state(), VideoPlayerState::stopped);
    EXPECT_TRUE(engine.disposed.contains(id));
}

TEST_F(ControllerTest, OnlyTheNewestOpenReports) {
    engine.slowPaths << QStringLiteral("/videos/slow.MP4");
    auto first = start(VideoPlayerUtils::playVideo(QStringLiteral("/videos/slow.MP4")));
    // Waits until the slow open has reached the engine, so that lastId on the next line is its
    // player.
    runUntil([&] { return engine.count(QStringLiteral("initialize")) == 1; });
    const qint64 slow = engine.lastId();
    openOk(QStringLiteral("/videos/b.MP4"));
    // The answer for the slow video comes only now, when the second one is already playing.
    engine.releaseInitialize(slow);
    runUntil([&] { return first->done; });
    settle();
    ASSERT_EQ(opens.size(), 1u);
    EXPECT_TRUE(opens[0].flag);
    EXPECT_EQ(VideoPlayerUtils::url(), QStringLiteral("/videos/b.MP4"));
    EXPECT_EQ(states, std::vector<VideoPlayerState>{VideoPlayerState::playing});
    EXPECT_TRUE(engine.disposed.contains(slow));
    // The overtaken open must stop after its initialisation: playing it would give sound from a
    // video nobody sees.
    EXPECT_EQ(engine.count(QStringLiteral("play")), 1);
}

TEST_F(ControllerTest, AnOpenDuringASeekIsSafe) {
    const qint64 first = openOk();
    engine.holdSeeks = true;
    auto seek = start(VideoPlayerUtils::seekTo(5s));
    settle();
    // Replaces the instance while a seek on the old one is unanswered and its reports are
    // silenced.
    const qint64 second = openOk(QStringLiteral("/videos/b.MP4"));
    // The late answer belongs to an instance that is no longer current, and must not disturb the
    // new one.
    engine.releaseSeek(first);
    runUntil([&] { return seek->done; });
    engine.report(second, 1'000'000);
    settle();
    EXPECT_EQ(seconds, std::vector<int>{1});  // the new instance is heard
}

TEST_F(ControllerTest, DisposeResetsEverythingAndReleasesTheInstance) {
    const qint64 id = openOk();
    // Set by hand to show that dispose also resets this flag, which lives outside the controller.
    app::lockState = true;
    VideoPlayerUtils::dispose();
    settle();
    EXPECT_FALSE(app::lockState);
    EXPECT_EQ(VideoPlayerUtils::state(), VideoPlayerState::stopped);
    EXPECT_FALSE(VideoPlayerUtils::isInitialized());
    EXPECT_TRUE(VideoPlayerUtils::url().isEmpty());
    EXPECT_EQ(VideoPlayerUtils::duration(), 0us);
    EXPECT_EQ(VideoPlayerUtils::position(), 0us);
    EXPECT_TRUE(engine.disposed.contains(id));
    // Stopped in the engine as well, not merely forgotten by the controller.
    EXPECT_TRUE(engine.player(id).playing == false);
    // The pools are empty: nobody hears the next open.
    openOk();
    // Both counts are still those of the first open, before the dispose.
    EXPECT_EQ(opens.size(), 1u);
    EXPECT_EQ(states.size(), 1u);
    // Late reports of the dropped instance reach nobody and crash nothing.
    engine.report(id, 5'000'000);
    settle();
    EXPECT_TRUE(seconds.empty());
}

// Minutes are not turned into hours: 3725 = 62 × 60 + 5 gives 62:05. Two digits are a minimum, so
// 6000 gives 100:00.
TEST(FormatDuration, MinutesAndSecondsWithTwoDigitsEach) {
    const std::vector<std::pair<int, QString>> cases{{0, "00:00"},   {9, "00:09"},    {60, "01:00"},   {65, "01:05"},
                                                     {600, "10:00"}, {3725, "62:05"}, {6000, "100:00"}};
    for (const auto& [seconds, text] : cases) EXPECT_EQ(VideoPlayerUtils::formatDuration(seconds), text) << seconds;
}

// The exact text includes the type name and a dot, so renaming a state changes what toString
// returns.
TEST(VideoPlayerStateText, NameAfterTheTypeName) {
    EXPECT_EQ(app::toString(VideoPlayerState::stopped), QStringLiteral("VideoPlayerState.stopped"));
    EXPECT_EQ(app::toString(VideoPlayerState::playing), QStringLiteral("VideoPlayerState.playing"));
    EXPECT_EQ(app::toString(VideoPlayerState::paused), QStringLiteral("VideoPlayerState.paused"));
    EXPECT_EQ(app::toString(VideoPlayerState::completed), QStringLiteral("VideoPlayerState.completed"));
}

}  // namespace
