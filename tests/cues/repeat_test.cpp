// A tap on a cue: three plays from its start, then a pause; a newer tap takes over.
#include <tessa/engine/unawaited.h>

#include <QElapsedTimer>
#include <limits>

#include "cue_fixture.h"
#include "support/event_loop.h"

namespace cue_testing {
namespace {

Subtitle cue(qint64 index, std::chrono::microseconds start, std::chrono::microseconds end,
             QString text = QStringLiteral("cue")) {
    return Subtitle(index, start, end, std::move(text));
}

QString seekLine(std::chrono::microseconds at, int count) {
    return QStringLiteral("seek %1 @%2").arg(at.count()).arg(count);
}

class Repeat : public CueTest {
protected:
    void tap(const Subtitle& subtitle) { session->tap(subtitle); }
    bool paused() const { return engineLog.contains(QStringLiteral("pause")); }
    bool waitForPause(int timeoutMs = 10'000) {
        return runUntil([&] { return paused(); }, timeoutMs);
    }
};

TEST_F(Repeat, ThreeSeeksAtCountsZeroOneTwoThenAPause) {
    const qint64 id = openVideo();
    const Subtitle subtitle = cue(7, 2'000'000us, 2'100'000us);  // 100 ms: a wait of 400 ms
    QElapsedTimer clock;
    clock.start();
    tap(subtitle);
    ASSERT_TRUE(waitForPause());
    const qint64 elapsed = clock.elapsed();

    EXPECT_EQ(engineLog, (QStringList{seekLine(2s, 0), seekLine(2s, 1), seekLine(2s, 2), QStringLiteral("pause")}));
    EXPECT_EQ(session->cueRepeat().playsDone(), 3);
    EXPECT_FALSE(engine.player(id).playing);
    EXPECT_EQ(VideoPlayerUtils::state(), app::VideoPlayerState::paused);
    // Three waits of 400 ms lie between the tap and the pause; timers never run early.
    EXPECT_GE(elapsed, 3 * 400 - 5);
    // The cue is remembered for the current video ("click_key" holds nothing: "null").
    EXPECT_EQ(await(ZelPreferenceDBManager::getData(QStringLiteral("click_key_null"), qint64(0))).toLongLong(), 7);
}

// A tap on a paused video plays it from the cue: the seek is asked for first and the play right
// after it, so that no frame of where the video was paused is painted before the cue's.
TEST_F(Repeat, ATapOnAPausedVideoSeeksBeforeItPlays) {
    const qint64 id = openVideo();
    testing_support::finish(VideoPlayerUtils::pauseVideo());
    engineLog.clear();
    tap(cue(4, 3s, 3'100'000us));
    ASSERT_TRUE(waitForPause());
    EXPECT_EQ(engineLog, (QStringList{seekLine(3s, 0), QStringLiteral("play"), seekLine(3s, 1), seekLine(3s, 2),
                                      QStringLiteral("pause")}))
        << engineLog.join(QLatin1Char('|')).toStdString();
    EXPECT_FALSE(engine.player(id).playing);
}

TEST_F(Repeat, TheCueRecordKeyFollowsTheOpenLesson) {
    openLesson(QStringLiteral("lesson"));
    tap(cue(12, 0us, 0us));
    ASSERT_TRUE(waitForPause());
    EXPECT_EQ(await(ZelPreferenceDBManager::getData(QStringLiteral("click_key_lesson"), qint64(0))).toLongLong(), 12);
    EXPECT_FALSE(await(ZelPreferenceDBManager::getData(QStringLiteral("click_key_null"), qint64(0))).isValid());
}

TEST_F(Repeat, ASecondTapTakesOver) {
    openVideo();
    // The first cue's wait (900 ms) runs out while the second cue's repeat (3 × 400 ms) goes on.
    const Subtitle first = cue(1, 10s, 10'600'000us);
    const Subtitle second = cue(2, 20s, 20'100'000us);
    tap(first);
    ASSERT_TRUE(runUntil([&] { return count(QStringLiteral("seek")) == 1; }));
    tap(second);
    ASSERT_TRUE(waitForPause());
    drainEvents();
    EXPECT_EQ(engineLog, (QStringList{seekLine(10s, 0), seekLine(20s, 0), seekLine(20s, 1), seekLine(20s, 2),
                                      QStringLiteral("pause")}));
    EXPECT_EQ(session->cueRepeat().playsDone(), 3);
}

TEST_F(Repeat, TwoTapsWithinMillisecondsLeaveOnlyTheLastRepeat) {
    openVideo();
    const Subtitle first = cue(1, 10s, 10'100'000us);
    const Subtitle second = cue(2, 20s, 20'100'000us);
    tap(first);
    tap(second);  // both taps still wait for their store read
    ASSERT_TRUE(waitForPause());
    drainEvents();
    EXPECT_EQ(count(QStringLiteral("pause")), 1);
    ASSERT_EQ(engineLog.size(), 5);
    EXPECT_EQ(engineLog.mid(2), (QStringList{seekLine(20s, 1), seekLine(20s, 2), QStringLiteral("pause")}));
    EXPECT_EQ(count(QStringLiteral("seek 20000000")), 3);
}

struct WaitCase {
    const char* name;
    qint64 start;
    qint64 end;
    int lowestMs;  // the repeat cannot end sooner than this after the tap
};

class RepeatWaits : public Repeat, public ::testing::WithParamInterface<WaitCase> {};

// Zero-length cues play 300 ms each; cues ending 300 ms or more before their start are sought
// three times at once; cue times anywhere in 64 bits neither overflow nor stall the loop.
TEST_P(RepeatWaits, ThreeSeeksThenAPause) {
    const WaitCase c = GetParam();
    openVideo();
    QElapsedTimer clock;
    clock.start();
    tap(cue(3, std::chrono::microseconds(c.start), std::chrono::microseconds(c.end)));
    ASSERT_TRUE(waitForPause());
    EXPECT_GE(clock.elapsed(), c.lowestMs);
    ASSERT_EQ(engineLog.size(), 4) << engineLog.join(QLatin1Char('|')).toStdString();
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(engineLog[i].endsWith(QStringLiteral("@%1").arg(i))) << i;
    EXPECT_EQ(engineLog[3], QStringLiteral("pause"));
}

constexpr qint64 kMin = std::numeric_limits<qint64>::min();
constexpr qint64 kMax = std::numeric_limits<qint64>::max();

INSTANTIATE_TEST_SUITE_P(Cues, RepeatWaits,
                         ::testing::Values(WaitCase{"zeroLength", 5'000'000, 5'000'000, 3 * 300 - 5},
                                           WaitCase{"endsJust300msBeforeStart", 5'300'000, 5'000'000, 0},
                                           WaitCase{"endsLongBeforeStart", 9'000'000, 1'000'000, 0},
                                           WaitCase{"endAtMinimumStartAtMaximum", kMax, kMin, 0},
                                           WaitCase{"negativeTimes", -2'000'000, -5'000'000, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// A cue spanning all of 64 bits overflows a plain (end − start) + 300 ms; the wait is clamped
// and the repeat waits instead of seeking in a tight loop. A newer tap still takes over.
TEST_F(Repeat, AnEndlessCueWaitsAndANewTapTakesOver) {
    openVideo();
    tap(cue(1, std::chrono::microseconds(kMin), std::chrono::microseconds(kMax)));
    ASSERT_TRUE(runUntil([&] { return count(QStringLiteral("seek")) == 1; }));
    // A plain sum wraps around to a wait of about 300 ms, and one of zero or less seeks on the
    // next turns: neither may pass unseen.
    testing_support::waitThrough(500ms);
    EXPECT_EQ(count(QStringLiteral("seek")), 1);
    tap(cue(2, 1s, 1s));
    ASSERT_TRUE(waitForPause());
    EXPECT_EQ(count(QStringLiteral("seek 1000000")), 3);
}

// The loop never resumes by itself: after the user's pause it only seeks, and it still ends paused.
TEST_F(Repeat, AUserPauseDuringTheRepeatIsKept) {
    const qint64 id = openVideo();
    tap(cue(4, 3s, 3'100'000us));
    ASSERT_TRUE(runUntil([&] { return count(QStringLiteral("seek")) == 1; }));
    testing_support::finish(VideoPlayerUtils::pauseVideo());
    ASSERT_FALSE(engine.player(id).playing);
    ASSERT_TRUE(runUntil([&] { return session->cueRepeat().playsDone() == 3; }, 10'000));
    drainEvents();
    EXPECT_EQ(count(QStringLiteral("seek 3000000")), 3);
    EXPECT_EQ(count(QStringLiteral("play")), 0);
    EXPECT_FALSE(engine.player(id).playing);
    EXPECT_EQ(VideoPlayerUtils::state(), app::VideoPlayerState::paused);
}

// What the repeat plays: the tapped cue until the pause, nothing after it.
TEST_F(Repeat, ItPlaysTheTappedCueUntilThePause) {
    openVideo();
    const Subtitle subtitle = cue(6, 4s, 4'100'000us);
    EXPECT_FALSE(session->cueRepeat().cue().has_value());
    tap(subtitle);
    ASSERT_TRUE(runUntil([&] { return count(QStringLiteral("seek")) == 1; }));
    EXPECT_EQ(session->cueRepeat().cue(), subtitle);
    ASSERT_TRUE(waitForPause());
    EXPECT_FALSE(session->cueRepeat().cue().has_value());
    EXPECT_EQ(session->cueRepeat().playsDone(), 3);
}

struct StopCase {
    const char* name;
    bool stopped;
    int seeks;
    int pauses;
};

class RepeatStop : public Repeat, public ::testing::WithParamInterface<StopCase> {};

// A repeat stopped at once leaves its first seek alone and does nothing more. Its cue ends 300 ms
// before it starts: every wait is zero, so the whole repeat runs on the next turns.
TEST_P(RepeatStop, EndsTheRepeatWhereItStands) {
    const StopCase c = GetParam();
    openVideo();
    app::CueRepeat repeat;
    repeat.start(cue(8, 5'300'000us, 5'000'000us));
    if (c.stopped) repeat.stop();
    drainEvents();
    EXPECT_EQ(count(QStringLiteral("seek 5300000")), c.seeks);
    EXPECT_EQ(count(QStringLiteral("pause")), c.pauses);
    EXPECT_FALSE(repeat.cue().has_value());
    EXPECT_EQ(repeat.playsDone(), c.stopped ? 0 : 3);
}

INSTANTIATE_TEST_SUITE_P(Cues, RepeatStop,
                         ::testing::Values(StopCase{"stopped", true, 1, 0}, StopCase{"runsOut", false, 3, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

// A tap while a record is still opening: nothing plays for a video that is not there yet.
TEST_F(Repeat, ATapWhileAVideoOpensReportsNoPlaying) {
    engine.slowPaths.insert(QStringLiteral("/docs/slow.MP4"));
    std::vector<app::VideoPlayerState> states;
    int key = 0;
    VideoPlayerUtils::statusListener(&key, [&](app::VideoPlayerState s) { states.push_back(s); });
    auto opening = testing_support::start(VideoPlayerUtils::playVideo(QStringLiteral("/docs/slow.MP4")));
    drainEvents();
    tap(cue(5, 1s, 1s));
    ASSERT_TRUE(runUntil([&] { return session->cueRepeat().playsDone() == 3; }, 10'000));
    drainEvents();
    EXPECT_TRUE(states.empty());
    EXPECT_EQ(count(QStringLiteral("play")), 0);
    EXPECT_EQ(count(QStringLiteral("seek")), 0);  // seeks are ignored before an open completes
    engine.releaseInitialize(engine.lastId());
    runUntil([&] { return opening->done; });
    VideoPlayerUtils::removeStatusListener(&key);
}

}  // namespace
}  // namespace cue_testing
