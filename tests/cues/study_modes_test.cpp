// The study modes of the session, and the page's list that shows them: the settings as the store
// gives them, the subtitle offset, the stop at every cue and the mark on the row of the cue being
// played.
#include <tessa/engine/unawaited.h>
#include <toolkit/colors.h>

#include <QImage>

#include "cue_fixture.h"
#include "study_settings_for.h"
#include "support/event_loop.h"
#include "widget/cue_list.h"

namespace cue_testing {
namespace {

using app::StudySettings;
using std::chrono::microseconds;
using std::chrono::milliseconds;
namespace keys = app::study_setting_keys;

// Settings values as the store may hold them ------------------------------------------------

struct StoredCase {
    const char* name;
    QString key;
    QVariant stored;
    StudySettings expected;
};

StudySettings with(void (*change)(StudySettings&)) {
    StudySettings settings;
    change(settings);
    return settings;
}

class StudySettingsStore : public CueTest, public ::testing::WithParamInterface<StoredCase> {};

// Each value missing, of the wrong kind, out of range or off its step is the default; a good
// one is taken; what the store holds stays as it is.
TEST_P(StudySettingsStore, LoadsGoodValuesAndDefaultsTheRest) {
    const StoredCase& c = GetParam();
    await(ZelPreferenceDBManager::saveData(c.key, c.stored));
    EXPECT_EQ(await(StudySettings::load()), c.expected);
    EXPECT_EQ(await(ZelPreferenceDBManager::getData(c.key, c.stored)), c.stored);
}

const StudySettings kDefaults;

INSTANTIATE_TEST_SUITE_P(
    Cues, StudySettingsStore,
    ::testing::Values(
        StoredCase{"playsGood", keys::playsPerTap, qint64(5), with([](StudySettings& s) { s.playsPerTap = 5; })},
        StoredCase{"playsLowest", keys::playsPerTap, qint64(1), with([](StudySettings& s) { s.playsPerTap = 1; })},
        StoredCase{"playsHighest", keys::playsPerTap, qint64(10), with([](StudySettings& s) { s.playsPerTap = 10; })},
        StoredCase{"playsZero", keys::playsPerTap, qint64(0), kDefaults},
        StoredCase{"playsEleven", keys::playsPerTap, qint64(11), kDefaults},
        StoredCase{"playsNegative", keys::playsPerTap, qint64(-3), kDefaults},
        StoredCase{"playsText", keys::playsPerTap, QStringLiteral("5"), kDefaults},
        StoredCase{"playsList", keys::playsPerTap, QStringList{QStringLiteral("5")}, kDefaults},
        StoredCase{"playsHuge", keys::playsPerTap, qint64(1) << 40, kDefaults},
        StoredCase{"pauseGood", keys::pauseBetweenMs, qint64(1500),
                   with([](StudySettings& s) { s.pauseBetweenPlays = milliseconds(1500); })},
        StoredCase{"pauseLongest", keys::pauseBetweenMs, qint64(3000),
                   with([](StudySettings& s) { s.pauseBetweenPlays = milliseconds(3000); })},
        StoredCase{"pauseOffStep", keys::pauseBetweenMs, qint64(150), kDefaults},
        StoredCase{"pauseTooLong", keys::pauseBetweenMs, qint64(3100), kDefaults},
        StoredCase{"pauseNegative", keys::pauseBetweenMs, qint64(-100), kDefaults},
        StoredCase{"pauseText", keys::pauseBetweenMs, QStringLiteral("abc"), kDefaults},
        StoredCase{"speedGood", keys::speedPercent, qint64(75), with([](StudySettings& s) { s.speedPercent = 75; })},
        StoredCase{"speedSlowest", keys::speedPercent, qint64(50), with([](StudySettings& s) { s.speedPercent = 50; })},
        StoredCase{"speedTooSlow", keys::speedPercent, qint64(45), kDefaults},
        StoredCase{"speedTooFast", keys::speedPercent, qint64(105), kDefaults},
        StoredCase{"speedOffStep", keys::speedPercent, qint64(77), kDefaults},
        StoredCase{"speedText", keys::speedPercent, QStringLiteral("0.75"), kDefaults},
        StoredCase{"slowEveryPlay", keys::slowEveryPlay, qint64(1),
                   with([](StudySettings& s) { s.slowPlays = StudySettings::SlowPlays::everyPlay; })},
        StoredCase{"slowFirstOnly", keys::slowEveryPlay, qint64(0), kDefaults},
        StoredCase{"slowTwo", keys::slowEveryPlay, qint64(2), kDefaults},
        StoredCase{"slowText", keys::slowEveryPlay, QStringLiteral("1"), kDefaults},
        StoredCase{"stopOn", keys::stopAtEveryCue, qint64(1), with([](StudySettings& s) { s.stopAtEveryCue = true; })},
        StoredCase{"stopMinusOne", keys::stopAtEveryCue, qint64(-1), kDefaults},
        StoredCase{"stopText", keys::stopAtEveryCue, QStringLiteral("开"), kDefaults}),
    [](const auto& info) { return std::string(info.param.name); });

// Three cues with gaps of 100 ms and 2 s: A 1–2 s, B 2.1–3 s, C 5–6 s.
class StudyModes : public CueTest {
protected:
    const std::vector<Subtitle> cues{Subtitle(1, 1s, 2s, QStringLiteral("A")),
                                     Subtitle(2, 2'100'000us, 3s, QStringLiteral("B")),
                                     Subtitle(3, 5s, 6s, QStringLiteral("C"))};
    qint64 id = 0;

    void SetUp() override {
        CueTest::SetUp();
        id = openVideo();
        session->setCues(cues);
    }

    app::CueListView* list() const { return cueList(); }
    // As Space and a double tap on the video do.
    void playPause() { tessa::unawaited(VideoPlayerUtils::playerHandle(VideoPlayerUtils::url())); }
    void tap(const Subtitle& cue) { session->tap(cue); }
    std::optional<qint64> stopAt() { return engine.player(id).stopAt; }
    qint64 storedOffset(const QString& name = QStringLiteral("null")) {
        return await(ZelPreferenceDBManager::getData(keys::subtitleOffsetFor(name), qint64(0))).toLongLong();
    }
    void stopAtEveryCue(bool on) {
        StudySettings settings = session->settings();
        settings.stopAtEveryCue = on;
        session->applySettings(settings);
    }
    // Playback reaches the stop the engine was asked for, and the engine pauses there.
    void reachStop() {
        ASSERT_TRUE(stopAt().has_value());
        const qint64 at = *stopAt();
        engine.player(id).playing = false;
        engine.player(id).stopAt.reset();
        engine.report(id, at);
        drainEvents();
    }
};

// A tap's plays with the settings ----------------------------------------------------------------

struct PlaysCase {
    const char* name;
    StudySettings settings;
    bool userPauses;  // the user pauses right after the first seek
    QStringList calls;
};

class TapPlays : public StudyModes, public ::testing::WithParamInterface<PlaysCase> {};

// The repeat does what its schedule says: speed before a seek whose play has another speed, a
// pause between plays undone only when it stopped playback, and normal speed again at the end.
TEST_P(TapPlays, FollowTheSettingsOfTheTap) {
    const PlaysCase& c = GetParam();
    session->applySettings(c.settings);
    engine.calls.clear();
    tap(cues[0]);
    if (c.userPauses) {
        ASSERT_TRUE(runUntil([&] { return engine.count(QStringLiteral("seekTo")) == 1; }));
        testing_support::finish(VideoPlayerUtils::pauseVideo());
    }
    ASSERT_TRUE(runUntil([&] { return !session->cueRepeat().cue().has_value(); }, 10'000));
    drainEvents();
    QStringList calls;
    for (const QString& call : engine.calls) {
        const QString method = call.section(QLatin1Char(' '), 0, 0);
        if (method == QLatin1String("seekTo") || method == QLatin1String("pause") || method == QLatin1String("play") ||
            method == QLatin1String("setSpeed"))
            calls << method;
    }
    EXPECT_EQ(calls, c.calls);
    EXPECT_EQ(engine.player(id).speed, 1.0);
    EXPECT_EQ(session->cueRepeat().playsDone(), c.settings.playsPerTap);
}

const QString kSeek = QStringLiteral("seekTo"), kPause = QStringLiteral("pause"), kPlay = QStringLiteral("play"),
              kSpeed = QStringLiteral("setSpeed");

INSTANTIATE_TEST_SUITE_P(
    Cues, TapPlays,
    ::testing::Values(
        PlaysCase{"defaults", StudySettings{}, false, {kSeek, kSeek, kSeek, kPause}},
        PlaysCase{"twoPlays", studySettings(2, 0, 100), false, {kSeek, kSeek, kPause}},
        PlaysCase{"aPauseBetween", studySettings(2, 200, 100), false, {kSeek, kPause, kSeek, kPlay, kPause}},
        // After the user's pause the plays only seek, as without a pause between.
        PlaysCase{"aPauseBetweenAfterTheUsersPause", studySettings(2, 200, 100), true, {kSeek, kPause, kSeek}},
        PlaysCase{"slowFirstPlay", studySettings(2, 0, 50), false, {kSpeed, kSeek, kSpeed, kSeek, kPause}},
        PlaysCase{"slowEveryPlay",
                  studySettings(2, 0, 50, StudySettings::SlowPlays::everyPlay),
                  false,
                  {kSpeed, kSeek, kSeek, kPause, kSpeed}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(StudyModes, ANewTapOnASlowedRepeatStartsAtNormalSpeed) {
    StudySettings slow = studySettings(3, 0, 50, StudySettings::SlowPlays::everyPlay);
    session->applySettings(slow);
    tap(Subtitle(9, 10s, 20s, QStringLiteral("long")));
    ASSERT_TRUE(runUntil([&] { return engine.player(id).speed == 0.5; }));
    session->applySettings(StudySettings{});
    tap(cues[0]);
    ASSERT_TRUE(runUntil([&] { return !session->cueRepeat().cue().has_value(); }, 10'000));
    drainEvents();
    EXPECT_EQ(engine.player(id).speed, 1.0);
}

// Settings changed while a repeat runs are the next tap's: the running one keeps those it started with.
TEST_F(StudyModes, ARunningRepeatKeepsTheSettingsItStartedWith) {
    session->applySettings(studySettings(3, 0, 100));
    engine.calls.clear();
    tap(cues[0]);
    ASSERT_TRUE(runUntil([&] { return engine.count(kSeek) == 1; }));
    session->applySettings(studySettings(1, 0, 50));
    ASSERT_TRUE(runUntil([&] { return !session->cueRepeat().cue().has_value(); }, 10'000));
    drainEvents();
    EXPECT_EQ(engine.count(kSeek), 3);
    EXPECT_EQ(engine.count(kSpeed), 0);
    EXPECT_EQ(session->cueRepeat().playsDone(), 3);
}

// Seeks told in advance -----------------------------------------------------------------------------

struct PrepareCase {
    const char* name;
    std::size_t tapped;  // the row tapped
    milliseconds offset;
    std::vector<qint64> prepared;  // what the engine was told would come, in order
};

class TapPrepares : public StudyModes, public ::testing::WithParamInterface<PrepareCase> {};

// With its first seek, a tap tells the engine that its later plays and the next row's cue will
// come, where the offset moves them; only once per tap.
TEST_P(TapPrepares, TheCuesStartAndTheNextCuesStart) {
    const PrepareCase& c = GetParam();
    session->shift(c.offset);
    tap(cues[c.tapped]);
    ASSERT_TRUE(runUntil([&] { return engineLog.contains(QStringLiteral("pause")); }, 10'000));
    drainEvents();
    EXPECT_EQ(engine.player(id).prepared, c.prepared);
}

INSTANTIATE_TEST_SUITE_P(Rows, TapPrepares,
                         ::testing::Values(PrepareCase{"first", 0, 0ms, {1'000'000, 2'100'000}},
                                           PrepareCase{"middle", 1, 0ms, {2'100'000, 5'000'000}},
                                           PrepareCase{"lastHasNoNext", 2, 0ms, {5'000'000}},
                                           PrepareCase{"movedByTheOffset", 0, 1000ms, {2'000'000, 3'100'000}},
                                           PrepareCase{"clampedAtZero", 0, -1500ms, {0, 600'000}}),
                         [](const auto& info) { return std::string(info.param.name); });

// A seek of the slider or of the keys is not a cue's play: nothing is got ready for it.
TEST_F(StudyModes, APlainSeekPreparesNothing) {
    testing_support::finish(VideoPlayerUtils::seekTo(2'100'000us));
    drainEvents();
    EXPECT_GE(count(QStringLiteral("seek")), 1);
    EXPECT_TRUE(engine.player(id).prepared.empty());
}

// The offset keys ----------------------------------------------------------------------------

struct OffsetCase {
    const char* name;
    std::vector<std::optional<milliseconds>> shifts;  // none: back in place
    QString message;
    qint64 storedMs;
};

class SubtitleOffsetShifts : public StudyModes, public ::testing::WithParamInterface<OffsetCase> {};

TEST_P(SubtitleOffsetShifts, MoveTheCuesAndSayWhere) {
    const OffsetCase& c = GetParam();
    for (const std::optional<milliseconds>& by : c.shifts) {
        session->shift(by);
        drainEvents();
    }
    EXPECT_EQ(message(), c.message);
    EXPECT_EQ(storedOffset(), c.storedMs);
    EXPECT_EQ(session->timing().offset, milliseconds(c.storedMs));
    // The rows show the times as the cues now play.
    EXPECT_EQ(list()->offset(), milliseconds(c.storedMs));
}

INSTANTIATE_TEST_SUITE_P(
    Cues, SubtitleOffsetShifts,
    ::testing::Values(OffsetCase{"later", {100ms}, QStringLiteral("字幕偏移 +0.1 秒"), 100},
                      OffsetCase{"threeTimesLater", {100ms, 100ms, 100ms}, QStringLiteral("字幕偏移 +0.3 秒"), 300},
                      OffsetCase{"earlier", {-100ms}, QStringLiteral("字幕偏移 -0.1 秒"), -100},
                      OffsetCase{"muchEarlier", {-1000ms}, QStringLiteral("字幕偏移 -1.0 秒"), -1000},
                      OffsetCase{"muchLaterThenEarlier", {1000ms, -100ms}, QStringLiteral("字幕偏移 +0.9 秒"), 900},
                      OffsetCase{"laterThenEarlier", {100ms, -100ms}, QStringLiteral("字幕偏移 0.0 秒"), 0},
                      OffsetCase{"backInPlace", {1000ms, 1000ms, std::nullopt}, QStringLiteral("字幕偏移 0.0 秒"), 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SubtitleOffsetText, HasOneDecimalAndASignUnlessZero) {
    EXPECT_EQ(app::subtitleOffsetText(0ms), QStringLiteral("字幕偏移 0.0 秒"));
    EXPECT_EQ(app::subtitleOffsetText(300ms), QStringLiteral("字幕偏移 +0.3 秒"));
    EXPECT_EQ(app::subtitleOffsetText(-1000ms), QStringLiteral("字幕偏移 -1.0 秒"));
    EXPECT_EQ(app::subtitleOffsetText(12'300ms), QStringLiteral("字幕偏移 +12.3 秒"));
    EXPECT_EQ(app::subtitleOffsetText(-40ms), QStringLiteral("字幕偏移 0.0 秒"));
}

TEST_F(StudyModes, TheOffsetIsStoredUnderTheVideosName) {
    session->restore(QStringLiteral("lesson"));
    session->shift(1000ms);
    ASSERT_TRUE(runUntil([&] { return storedOffset(QStringLiteral("lesson")) == 1000; }));
    EXPECT_FALSE(
        await(ZelPreferenceDBManager::getData(keys::subtitleOffsetFor(QStringLiteral("null")), qint64(0))).isValid());
}

TEST_F(StudyModes, LoadingAVideoLoadsItsOffset) {
    await(ZelPreferenceDBManager::saveData(keys::subtitleOffsetFor(QStringLiteral("lesson")), qint64(-700)));
    session->open(QStringLiteral("lesson"), QStringLiteral("/docs/lesson.MP4"), true);
    ASSERT_TRUE(runUntil([&] { return session->timing().offset == -700ms; }));
    EXPECT_EQ(list()->offset(), -700ms);
    // A stored offset that is not a whole number of milliseconds in range is none.
    await(ZelPreferenceDBManager::saveData(keys::subtitleOffsetFor(QStringLiteral("other")), QStringLiteral("x")));
    session->open(QStringLiteral("other"), QStringLiteral("/docs/other.MP4"), true);
    ASSERT_TRUE(runUntil([&] { return session->timing().offset == 0ms; }));
}

struct OffsetSeekCase {
    const char* name;
    qint64 offsetMs;
    qint64 cueStart;  // µs; the video lasts 600 s
    qint64 seek;      // µs
};

class OffsetSeek : public StudyModes, public ::testing::WithParamInterface<OffsetSeekCase> {};

// A tap seeks to the moved start, within the video; the offset itself stays as it was set.
TEST_P(OffsetSeek, TheTapSeeksToTheMovedStart) {
    const OffsetSeekCase& c = GetParam();
    session->shift(milliseconds(c.offsetMs));
    ASSERT_EQ(session->timing().offset, milliseconds(c.offsetMs));
    engineLog.clear();
    tap(Subtitle(4, microseconds(c.cueStart), microseconds(c.cueStart + 100'000), QStringLiteral("D")));
    ASSERT_TRUE(runUntil([&] { return engineLog.contains(QStringLiteral("pause")); }, 10'000));
    EXPECT_EQ(count(QStringLiteral("seek %1 ").arg(c.seek)), 3) << engineLog.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(session->timing().offset, milliseconds(c.offsetMs));
    EXPECT_TRUE(runUntil([&] { return storedOffset() == c.offsetMs; }));
}

INSTANTIATE_TEST_SUITE_P(Cues, OffsetSeek,
                         ::testing::Values(OffsetSeekCase{"none", 0, 2'000'000, 2'000'000},
                                           OffsetSeekCase{"later", 300, 2'000'000, 2'300'000},
                                           OffsetSeekCase{"earlier", -1000, 2'000'000, 1'000'000},
                                           OffsetSeekCase{"beforeTheStart", -3000, 2'000'000, 0},
                                           OffsetSeekCase{"pastTheEnd", 1000, 599'500'000, 600'000'000}),
                         [](const auto& info) { return std::string(info.param.name); });

// The stop at every cue ------------------------------------------------------------------------

TEST_F(StudyModes, AtTheDefaultsNoStopIsEverAskedFor) {
    engine.report(id, 1'500'000);
    tap(cues[0]);
    ASSERT_TRUE(runUntil([&] { return engineLog.contains(QStringLiteral("pause")); }, 10'000));
    testing_support::finish(VideoPlayerUtils::playerHandle(VideoPlayerUtils::url()));
    engine.report(id, 2'500'000);
    drainEvents();
    EXPECT_EQ(engine.count(QStringLiteral("stopAt")), 0);
    EXPECT_EQ(engine.count(QStringLiteral("setSpeed")), 0);
}

struct StopCase {
    const char* name;
    qint64 position;  // µs, where the video plays when the mode is switched on
    qint64 offsetMs;
    std::optional<qint64> stop;
};

class StopAtEveryCue : public StudyModes, public ::testing::WithParamInterface<StopCase> {};

// The stop is 300 ms after the end of the cue being played, but never past the next cue's
// start; past the last cue there is none.
TEST_P(StopAtEveryCue, AsksForTheStopOfTheCueBeingPlayed) {
    const StopCase& c = GetParam();
    if (c.offsetMs != 0) session->shift(milliseconds(c.offsetMs));
    engine.report(id, c.position);
    drainEvents();
    stopAtEveryCue(true);
    drainEvents();
    EXPECT_EQ(stopAt(), c.stop);
}

INSTANTIATE_TEST_SUITE_P(Cues, StopAtEveryCue,
                         ::testing::Values(StopCase{"beforeTheFirstCue", 500'000, 0, 2'100'000},
                                           StopCase{"inACueCloseToTheNext", 1'500'000, 0, 2'100'000},
                                           StopCase{"inACueFarFromTheNext", 2'500'000, 0, 3'300'000},
                                           StopCase{"inTheGap", 4'000'000, 0, 6'300'000},
                                           StopCase{"inTheLastCue", 5'500'000, 0, 6'300'000},
                                           StopCase{"pastTheLastCue", 7'000'000, 0, std::nullopt},
                                           StopCase{"cuesMovedLater", 2'500'000, 1000, 3'100'000},
                                           StopCase{"cuesMovedEarlier", 1'500'000, -1000, 2'300'000}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(StudyModes, SpacePlaysOnToTheEndOfTheNextCue) {
    engine.report(id, 1'500'000);
    stopAtEveryCue(true);
    ASSERT_TRUE(runUntil([&] { return stopAt() == 2'100'000; }));
    reachStop();
    playPause();
    ASSERT_TRUE(runUntil([&] { return engine.player(id).playing; }));
    EXPECT_TRUE(runUntil([&] { return stopAt() == 3'300'000; }));
    reachStop();
    playPause();
    ASSERT_TRUE(runUntil([&] { return engine.player(id).playing; }));
    EXPECT_TRUE(runUntil([&] { return stopAt() == 6'300'000; }));
}

// Space plays on from every stop to the next cue's, in time order, and each tick of the position
// in a cue's tail keeps its stop: the last cue's stop once went at such a tick, and a cue listed
// out of order took the stops of the cues around it.
struct StopsInTurnCase {
    const char* name;
    std::vector<Subtitle> cues;
    std::vector<qint64> stops;  // µs, in the order playback reaches them
};

class StopsInTurn : public StudyModes, public ::testing::WithParamInterface<StopsInTurnCase> {};

TEST_P(StopsInTurn, SpacePlaysOnToEveryCuesStopTheLastIncluded) {
    session->setCues(GetParam().cues);
    engine.report(id, 500'000);
    stopAtEveryCue(true);
    for (const qint64 at : GetParam().stops) {
        SCOPED_TRACE(at);
        ASSERT_TRUE(runUntil([&] { return stopAt() == at; })) << stopAt().value_or(-1);
        // A tick in the tail, after the cue's end and before its stop.
        engine.report(id, at - 100'000);
        drainEvents();
        ASSERT_EQ(stopAt(), at);
        reachStop();
        playPause();
        ASSERT_TRUE(runUntil([&] { return engine.player(id).playing; }));
    }
    drainEvents();
    EXPECT_FALSE(stopAt().has_value());
}

INSTANTIATE_TEST_SUITE_P(Cues, StopsInTurn,
                         ::testing::Values(StopsInTurnCase{"inOrder",
                                                           {Subtitle(1, 1s, 2s, QStringLiteral("A")),
                                                            Subtitle(2, 3s, 4s, QStringLiteral("B")),
                                                            Subtitle(3, 5s, 6s, QStringLiteral("C"))},
                                                           {2'300'000, 4'300'000, 6'300'000}},
                                           StopsInTurnCase{"oneOutOfOrder",
                                                           {Subtitle(1, 1s, 2s, QStringLiteral("A")),
                                                            Subtitle(3, 5s, 6s, QStringLiteral("C")),
                                                            Subtitle(2, 3s, 4s, QStringLiteral("B")),
                                                            Subtitle(4, 7s, 8s, QStringLiteral("D"))},
                                                           {2'300'000, 4'300'000, 6'300'000, 8'300'000}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(StudyModes, ASeekElsewhereMovesTheStop) {
    engine.report(id, 1'500'000);
    stopAtEveryCue(true);
    ASSERT_TRUE(runUntil([&] { return stopAt() == 2'100'000; }));
    testing_support::finish(VideoPlayerUtils::seekTo(5'200'000us));
    EXPECT_TRUE(runUntil([&] { return stopAt() == 6'300'000; }));
    // Back into the first cue: its stop again.
    testing_support::finish(VideoPlayerUtils::seekTo(1'200'000us));
    EXPECT_TRUE(runUntil([&] { return stopAt() == 2'100'000; }));
}

TEST_F(StudyModes, PlayingIntoTheTailKeepsTheStop) {
    engine.report(id, 2'500'000);
    stopAtEveryCue(true);
    ASSERT_TRUE(runUntil([&] { return stopAt() == 3'300'000; }));
    const int asked = engine.count(QStringLiteral("stopAt"));
    // Past B's end, before its stop: the cue ahead is C, but B's stop is still to come.
    engine.report(id, 3'100'000);
    drainEvents();
    EXPECT_EQ(stopAt(), 3'300'000);
    EXPECT_EQ(engine.count(QStringLiteral("stopAt")), asked);
}

TEST_F(StudyModes, SwitchingTheModeOffClearsTheStop) {
    engine.report(id, 1'500'000);
    stopAtEveryCue(true);
    ASSERT_TRUE(runUntil([&] { return stopAt() == 2'100'000; }));
    stopAtEveryCue(false);
    EXPECT_TRUE(runUntil([&] { return !stopAt().has_value(); }));
    // And nothing is asked for while it is off.
    const int asked = engine.count(QStringLiteral("stopAt"));
    engine.report(id, 2'500'000);
    drainEvents();
    EXPECT_EQ(engine.count(QStringLiteral("stopAt")), asked);
}

TEST_F(StudyModes, ATapClearsTheStopAndTheNextPlayArmsItAgain) {
    engine.report(id, 4'000'000);
    stopAtEveryCue(true);
    ASSERT_TRUE(runUntil([&] { return stopAt() == 6'300'000; }));
    tap(cues[0]);
    ASSERT_TRUE(runUntil([&] { return !stopAt().has_value(); }));
    ASSERT_TRUE(runUntil([&] { return engineLog.contains(QStringLiteral("pause")); }, 10'000));
    EXPECT_FALSE(stopAt().has_value());
    // Played on from the gap after A, the cue being played is B.
    engine.report(id, 2'050'000);
    playPause();
    EXPECT_TRUE(runUntil([&] { return stopAt() == 3'300'000; }));
}

TEST_F(StudyModes, MovingTheCuesMovesTheStop) {
    engine.report(id, 1'500'000);
    stopAtEveryCue(true);
    ASSERT_TRUE(runUntil([&] { return stopAt() == 2'100'000; }));
    session->shift(1000ms);
    // A now plays 2–3 s; 1.5 s lies before it.
    EXPECT_TRUE(runUntil([&] { return stopAt() == 3'100'000; }));
}

// The mark on the row of the cue being played ---------------------------------------------------

TEST_F(StudyModes, TheRowOfATappedCueIsMarkedWhileItPlays) {
    EXPECT_EQ(list()->playingRow(), -1);
    tap(cues[1]);
    ASSERT_TRUE(runUntil([&] { return list()->playingRow() == 1; }));
    ASSERT_TRUE(runUntil([&] { return engineLog.contains(QStringLiteral("pause")); }, 10'000));
    EXPECT_EQ(list()->playingRow(), -1);
}

TEST_F(StudyModes, TheRowOfTheCueBeingPlayedOnIsMarked) {
    engine.report(id, 2'500'000);
    stopAtEveryCue(true);
    ASSERT_TRUE(runUntil([&] { return list()->playingRow() == 1; }));
    reachStop();
    playPause();
    EXPECT_TRUE(runUntil([&] { return list()->playingRow() == 2; }));
    stopAtEveryCue(false);
    EXPECT_EQ(list()->playingRow(), -1);
}

// The mark is a thin light-blue bar at the row's left edge; nothing else of the row changes, on
// the white page by day and the black one by night.
TEST_F(StudyModes, TheMarkIsABarAtTheLeftEdgeOnly) {
    for (const bool night : {false, true}) {
        SCOPED_TRACE(night ? "night" : "day");
        page->nightMode = night;
        page->build();
        // Only the list's part of the window: the video area above may be fading its controls.
        const QRect area(list()->viewport()->mapTo(window.get(), QPoint(0, 0)), list()->viewport()->size());
        list()->setPlayingRow(-1);
        drainEvents();
        const QImage plain = window->grab(area).toImage();
        list()->setPlayingRow(0);
        drainEvents();
        const QImage marked = window->grab(area).toImage();
        ASSERT_EQ(plain.size(), marked.size());
        const QRect row = list()->visualRect(list()->cueModel()->index(0));
        const qreal ratio = marked.devicePixelRatio();
        int barPixels = 0;
        for (int y = 0; y < marked.height(); ++y) {
            for (int x = 0; x < marked.width(); ++x) {
                if (plain.pixel(x, y) == marked.pixel(x, y)) continue;
                const QPoint logical(int(x / ratio), int(y / ratio));
                ASSERT_GE(logical.x(), row.left());
                ASSERT_LT(logical.x(), row.left() + app::CueListView::kPlayingBarWidth);
                ASSERT_GE(logical.y(), row.top());
                ASSERT_LT(logical.y(), row.top() + row.height());
                EXPECT_EQ(marked.pixelColor(x, y).rgb(), toolkit::colors::lightBlue.rgb());
                ++barPixels;
            }
        }
        EXPECT_GT(barPixels, 0);
    }
}

}  // namespace
}  // namespace cue_testing
