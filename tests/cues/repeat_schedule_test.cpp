// What one tap does with each study setting: the steps of its repeat, in time from the tap.
// Pure: no clock runs, the times are offsets.
#include "study/repeat_schedule.h"

#include <gtest/gtest.h>

#include <limits>
#include <ostream>

#include "study_settings_for.h"

namespace app {

// For the failure messages: "seek@400ms/1".
void PrintTo(const RepeatStep& step, std::ostream* out) {
    // Indexed by the numeric value of step.kind, so the names have to stand in the order of the
    // enumerators; a kind numbered past resume would read beyond the array.
    static const char* const kinds[] = {"speed", "seek", "pause", "resume"};
    *out << kinds[int(step.kind)] << '@' << step.at.count() << "ms/" << step.play;
    // Just speed steps carry a meaningful speed, so it is printed for them alone: speed(500, 1,
    // 1.0) reads "speed@500ms/1x1" and speed(0, 0, 0.5) reads "speed@0ms/0x0.5".
    if (step.kind == RepeatStep::Kind::speed) *out << 'x' << step.speed;
}

}  // namespace app

namespace {

using namespace std::chrono_literals;
using app::RepeatStep;
using app::StudySettings;
using cue_testing::studySettings;
using Kind = RepeatStep::Kind;
using std::chrono::microseconds;
using std::chrono::milliseconds;

// The builders take milliseconds from the tap, not a position in the video. For a seek, play is
// the number of plays already done: the first seek has 0, the one that begins the second play has
// 1. The speed is left at the member's own default.
RepeatStep seek(qint64 at, int play) {
    return {Kind::seek, milliseconds(at), play};
}
// Here play counts the play that has just ended, so the closing pause carries the total:
// pause(1200, 3) ends three plays of 400 ms each.
RepeatStep pause(qint64 at, int play) {
    return {Kind::pause, milliseconds(at), play};
}
// A resume shares the time and play number of the seek it follows, and comes after it in the list,
// so that playback goes on from the cue's start and not from where it paused.
RepeatStep resume(qint64 at, int play) {
    return {Kind::resume, milliseconds(at), play};
}
// The value is a factor, while the settings hold a percentage: 50 there is 0.5 here.
RepeatStep speed(qint64 at, int play, double value) {
    return {Kind::speed, milliseconds(at), play, value};
}

// With these two as start and end the span is 2^64 - 1 µs, which a signed 64-bit subtraction
// cannot hold.
constexpr qint64 kMin = std::numeric_limits<qint64>::min();
constexpr qint64 kMax = std::numeric_limits<qint64>::max();
// The upper limit of one wait, 86,400,000 ms. Neither the 300 ms tail nor a slower speed lengthens
// a wait that has reached it, so the second seek of such a cue comes at exactly kDay.
constexpr qint64 kDay = 24LL * 60 * 60 * 1000;
constexpr auto kEvery = StudySettings::SlowPlays::everyPlay;

struct ScheduleCase {
    // Becomes the last part of the test's name, so it has to be unique within its table and made
    // of letters, digits and underscores, as GoogleTest requires.
    const char* name;
    qint64 start;  // µs
    qint64 end;    // µs
    // In studySettings the arguments are plays, pause between them in ms, speed in percent and
    // which plays are slowed: (2, 1000, 75) is two plays 1000 ms apart, the first at 0.75×.
    StudySettings settings;
    // Order counts even among steps of the same time, because the lists are compared element by
    // element: at 500 ms the speed has to change before the seek.
    std::vector<RepeatStep> steps;
};

class RepeatScheduleTable : public ::testing::TestWithParam<ScheduleCase> {};

TEST_P(RepeatScheduleTable, GivesTheStepsOfTheTap) {
    const ScheduleCase& c = GetParam();
    const app::Subtitle cue(1, microseconds(c.start), microseconds(c.end), QStringLiteral("cue"));
    // Comparing whole lists also catches a missing or surplus step. The cue's own start never
    // shows in the expected times: one at 2,000,000 µs still has its first seek at 0.
    EXPECT_EQ(app::repeatSchedule(cue, c.settings), c.steps);
}

// A cue of 100 ms: a play at normal speed waits 400 ms, at half speed 500 ms.
INSTANTIATE_TEST_SUITE_P(
    Cues, RepeatScheduleTable,
    ::testing::Values(
        // The plain repeat: three seeks one wait apart, then the pause.
        ScheduleCase{"defaults",
                     2'000'000,
                     2'100'000,
                     StudySettings{},
                     {seek(0, 0), seek(400, 1), seek(800, 2), pause(1200, 3)}},
        ScheduleCase{"onePlay", 2'000'000, 2'100'000, studySettings(1), {seek(0, 0), pause(400, 1)}},
        ScheduleCase{"tenPlays",
                     2'000'000,
                     2'100'000,
                     studySettings(10),
                     {seek(0, 0), seek(400, 1), seek(800, 2), seek(1200, 3), seek(1600, 4), seek(2000, 5),
                      seek(2400, 6), seek(2800, 7), seek(3200, 8), seek(3600, 9), pause(4000, 10)}},
        // Where the plain loop seeks again, the video pauses, waits, seeks and plays on.
        ScheduleCase{"pauseBetweenPlays",
                     2'000'000,
                     2'100'000,
                     studySettings(3, 500),
                     {seek(0, 0), pause(400, 1), seek(900, 1), resume(900, 1), pause(1300, 2), seek(1800, 2),
                      resume(1800, 2), pause(2200, 3)}},
        ScheduleCase{"longestPauseOnePlay", 2'000'000, 2'100'000, studySettings(1, 3000), {seek(0, 0), pause(400, 1)}},
        // Slowed: the speed is set before the seek of a play whose speed differs, and back to 1
        // at the end.
        ScheduleCase{"halfSpeedFirstPlayOnly",
                     2'000'000,
                     2'100'000,
                     studySettings(3, 0, 50),
                     {speed(0, 0, 0.5), seek(0, 0), speed(500, 1, 1.0), seek(500, 1), seek(900, 2), pause(1300, 3)}},
        ScheduleCase{"halfSpeedEveryPlay",
                     2'000'000,
                     2'100'000,
                     studySettings(2, 0, 50, kEvery),
                     {speed(0, 0, 0.5), seek(0, 0), seek(500, 1), pause(1000, 2), speed(1000, 2, 1.0)}},
        ScheduleCase{"halfSpeedOnePlay",
                     2'000'000,
                     2'100'000,
                     studySettings(1, 0, 50),
                     {speed(0, 0, 0.5), seek(0, 0), pause(500, 1), speed(500, 1, 1.0)}},
        // 300 ms at 0.75× lasts 400 ms: waits of 700 ms, then 600 ms at normal speed.
        ScheduleCase{"threeQuarterSpeedWithAPause",
                     1'000'000,
                     1'300'000,
                     studySettings(2, 1000, 75),
                     {speed(0, 0, 0.75), seek(0, 0), pause(700, 1), speed(1700, 1, 1.0), seek(1700, 1), resume(1700, 1),
                      pause(2300, 2)}},
        ScheduleCase{"everyPlayAtNormalSpeed",
                     2'000'000,
                     2'100'000,
                     studySettings(2, 0, 100, kEvery),
                     {seek(0, 0), seek(400, 1), pause(800, 2)}},
        // Broken cue times: waits of zero, or clamped to a day, whatever the speed.
        ScheduleCase{"endsLongBeforeStart",
                     9'000'000,
                     1'000'000,
                     StudySettings{},
                     {seek(0, 0), seek(0, 1), seek(0, 2), pause(0, 3)}},
        ScheduleCase{"spansAll64Bits",
                     kMin,
                     kMax,
                     StudySettings{},
                     {seek(0, 0), seek(kDay, 1), seek(2 * kDay, 2), pause(3 * kDay, 3)}},
        ScheduleCase{"spansAll64BitsSlowed",
                     kMin,
                     kMax,
                     studySettings(2, 0, 50, kEvery),
                     {speed(0, 0, 0.5), seek(0, 0), seek(kDay, 1), pause(2 * kDay, 2), speed(2 * kDay, 2, 1.0)}},
        ScheduleCase{"zeroLength",
                     5'000'000,
                     5'000'000,
                     studySettings(2, 100),
                     {seek(0, 0), pause(300, 1), seek(400, 1), resume(400, 1), pause(700, 2)}}),
    [](const auto& info) { return std::string(info.param.name); });

struct WaitCase {
    const char* name;
    qint64 start;
    qint64 end;
    // Divides the span but not the tail: 1000 ms at 50 percent lasts 2000 ms, and 300 ms more make
    // 2300.
    int speedPercent;
    qint64 waitMs;
};

class RepeatWaitTable : public ::testing::TestWithParam<WaitCase> {};

TEST_P(RepeatWaitTable, IsTheSpanAtTheSpeedAndATail) {
    const WaitCase& c = GetParam();
    const app::Subtitle cue(1, microseconds(c.start), microseconds(c.end), QString());
    // The wait is the span at the given speed, rounded to whole milliseconds, plus 300 ms, and
    // kept between zero and a day. At 95 percent, 950 ms last 1000 ms, which gives 1300.
    EXPECT_EQ(app::repeatWait(cue, c.speedPercent), milliseconds(c.waitMs));
}

// The rounding cases sit on either side of half a millisecond: 1000.499 ms counts as 1000 and
// 1000.5 ms as 1001. A span of -1 µs rounds to zero and leaves the bare tail of 300 ms, whereas an
// end 300 ms before the start uses up the tail and leaves no wait.
INSTANTIATE_TEST_SUITE_P(Cues, RepeatWaitTable,
                         ::testing::Values(WaitCase{"normal", 0, 1'000'000, 100, 1300},
                                           WaitCase{"roundedToTheMillisecond", 0, 1'000'499, 100, 1300},
                                           WaitCase{"roundedUp", 0, 1'000'500, 100, 1301},
                                           WaitCase{"slowedSpanNotTail", 0, 1'000'000, 50, 2300},
                                           WaitCase{"ninetyFivePercent", 0, 950'000, 95, 1300},
                                           WaitCase{"endsJust300msBeforeStart", 5'300'000, 5'000'000, 50, 0},
                                           WaitCase{"negative", 0, -1, 100, 300},
                                           WaitCase{"clampedToADay", kMin, kMax, 100, kDay}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
