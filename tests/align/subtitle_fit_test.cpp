/*
 * Runs fitSubtitles() on made-up lessons whose right correction is known, because makeLesson()
 * shifts and scales the cues by the shape's own numbers. One suite expects the offset and scale
 * back; another spoils the cues or the speech and expects the outcome that names the reason. The
 * last test raises the cancel flag and lowers it again. Lessons depend only on their seeds, so a
 * failing case can be run again by itself.
 */
#include "align/subtitle_fit.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "synthetic_lesson.h"

namespace align {
namespace {

using Outcome = SubtitleFit::Outcome;
using synthetic::Lesson;
using synthetic::LessonShape;
using synthetic::makeLesson;

// Five activity frames of 10 ms. The lessons move the speech edges by up to 100 ms at random, so
// an exact offset cannot be asked for.
constexpr std::int64_t kToleranceMs = 50;
constexpr std::int64_t kHalfHourMs = 30 * 60'000;

// Without a flag the fit gets a null pointer and cannot be cancelled.
SubtitleFit fit(const Lesson& lesson, const std::atomic_bool* cancelled = nullptr) {
    return fitSubtitles(lesson.activity, lesson.cues, cancelled);
}

struct ShiftCase {
    const char* name;
    LessonShape shape;
    Outcome outcome;
};

std::ostream& operator<<(std::ostream& out, const ShiftCase& c) {
    return out << c.name;
}

class FitFindsTheCorrection : public testing::TestWithParam<ShiftCase> {};

// The outcomes are compared by name so that a failure prints words instead of enum numbers. The
// offset is checked for aligned lessons too: for the one that is 40 ms out, a result from -10 to
// 90 passes.
TEST_P(FitFindsTheCorrection, WithinFiftyMilliseconds) {
    const ShiftCase& c = GetParam();
    const SubtitleFit result = fit(makeLesson(c.shape));
    EXPECT_STREQ(align::outcomeName(result.outcome), align::outcomeName(c.outcome))
        << "confidence " << result.confidence;
    // Compared exactly: the fit has to return the very double that a quotient such as 25 / 23.976
    // gives, not an estimate close to it.
    EXPECT_EQ(result.scale, c.shape.scale);
    EXPECT_LE(std::abs(result.offsetMs - c.shape.offsetMs), kToleranceMs) << "found " << result.offsetMs;
    EXPECT_GE(result.confidence, kMinConfidence);
}

// Cues that come 1.24 s late need -1240 ms; at -60 s the last minute of cues lies past the
// video's end, at +45 s the first 45 s of speech has no cue.
INSTANTIATE_TEST_SUITE_P(Shifts, FitFindsTheCorrection,
                         testing::Values(ShiftCase{"SixtySecondsLate", {11, kHalfHourMs, -60'000}, Outcome::fitted},
                                         ShiftCase{"LateByALittle", {12, kHalfHourMs, -1'240}, Outcome::fitted},
                                         ShiftCase{"EarlyByALittle", {13, kHalfHourMs, 300}, Outcome::fitted},
                                         ShiftCase{"FortyFiveSecondsEarly", {14, kHalfHourMs, 45'000}, Outcome::fitted},
                                         ShiftCase{"ShortLesson", {15, 8 * 60'000, -3'330}, Outcome::fitted},
                                         // Too short for 24/23.976 to drift by a tenth of a second:
                                         // the plain offset, not that scale.
                                         ShiftCase{"NinetySeconds", {19, 96'000, -2'000}, Outcome::fitted},
                                         ShiftCase{"JustOutsideAligned", {18, kHalfHourMs, 150}, Outcome::fitted},
                                         ShiftCase{"Aligned", {16, kHalfHourMs, 0}, Outcome::alreadyAligned},
                                         ShiftCase{
                                             "AlignedButForFortyMs", {17, kHalfHourMs, 40}, Outcome::alreadyAligned}),
                         [](const auto& info) { return info.param.name; });

// Each frame-rate conversion, with an offset on top: over 30 minutes the nearest wrong scale
// (0.1 % away) drifts by almost two seconds.
INSTANTIATE_TEST_SUITE_P(Scales, FitFindsTheCorrection,
                         testing::Values(ShiftCase{"Pal", {21, kHalfHourMs, 2'500, 25 / 23.976}, Outcome::fitted},
                                         ShiftCase{"Film", {22, kHalfHourMs, -700, 24 / 23.976}, Outcome::fitted},
                                         ShiftCase{"FilmToPal", {23, kHalfHourMs, 12'000, 25 / 24.0}, Outcome::fitted},
                                         ShiftCase{"PalBack", {24, kHalfHourMs, -30'000, 23.976 / 25}, Outcome::fitted},
                                         ShiftCase{"FilmBack", {25, kHalfHourMs, 0, 23.976 / 24}, Outcome::fitted},
                                         ShiftCase{"PalToFilm", {26, kHalfHourMs, 150, 24 / 25.0}, Outcome::fitted}),
                         [](const auto& info) { return info.param.name; });

// Holds a whole lesson rather than a shape, since the helpers below spoil the cues or the speech
// after makeLesson() has built them.
struct RefusalCase {
    const char* name;
    Lesson lesson;
    Outcome outcome;
};

std::ostream& operator<<(std::ostream& out, const RefusalCase& c) {
    return out << c.name;
}

// Meant for cutting a lesson down. If count were above the number of cues, resize() would add
// value-initialised ones instead of failing.
Lesson withCues(Lesson lesson, std::size_t count) {
    lesson.cues.resize(count);
    return lesson;
}

// Plenty of speech but no pauses, so nothing in it marks where a line starts or ends. The fit
// should find speech here and still not be confident of an offset.
Lesson withSpeechEverywhere(Lesson lesson) {
    std::fill(lesson.activity.begin(), lesson.activity.end(), 1);
    return lesson;
}

// Marks one solid run from frame 1000, ten seconds in. The activity must have at least 1000 +
// count frames, as fill_n does not check; a default lesson has 180'000.
Lesson withSpeechFrames(Lesson lesson, std::size_t count) {
    std::fill(lesson.activity.begin(), lesson.activity.end(), 0);
    std::fill_n(lesson.activity.begin() + 1000, count, 1);
    return lesson;
}

// The cues of one lesson against the speech of another.
Lesson unrelated(std::uint32_t cueSeed, std::uint32_t speechSeed) {
    // Both lessons have the default length and no shift, so only the seeds differ, and these must
    // not be equal or the two would match.
    Lesson lesson = makeLesson({cueSeed});
    lesson.activity = makeLesson({speechSeed}).activity;
    return lesson;
}

// Leaves the number of cues as it was but gives those from index keep on no length. With keep at 9
// the fit must still answer tooFewCues, so a cue without length does not count towards the ten it
// needs.
Lesson withBrokenCues(Lesson lesson, std::size_t keep) {
    for (std::size_t i = keep; i < lesson.cues.size(); ++i) lesson.cues[i].endMs = lesson.cues[i].startMs;
    return lesson;
}

// Covers both sides of the limits: the lesson with ten cues is accepted, while nine are refused.
class FitRefusesOnlyWhatCannotBeFitted : public testing::TestWithParam<RefusalCase> {};

TEST_P(FitRefusesOnlyWhatCannotBeFitted, SayingWhy) {
    const RefusalCase& c = GetParam();
    const SubtitleFit result = fit(c.lesson);
    EXPECT_STREQ(align::outcomeName(result.outcome), align::outcomeName(c.outcome))
        << "confidence " << result.confidence;
}

// 1'799 speech frames are 17.99 s of a half-hour lesson, just under a hundredth of its 180'000
// frames. The cases without speech keep their full set of cues, so that tooFewCues cannot hide the
// outcome under test.
INSTANTIATE_TEST_SUITE_P(
    Refusals, FitRefusesOnlyWhatCannotBeFitted,
    testing::Values(RefusalCase{"NineCues", withCues(makeLesson({31}), 9), Outcome::tooFewCues},
                    RefusalCase{"NineCuesWithALength", withBrokenCues(makeLesson({31}), 9), Outcome::tooFewCues},
                    RefusalCase{"NoCues", withCues(makeLesson({31}), 0), Outcome::tooFewCues},
                    RefusalCase{"TenCues", withCues(makeLesson({32, 60'000}), 10), Outcome::alreadyAligned},
                    RefusalCase{"NoSpeech", withSpeechFrames(makeLesson({33}), 0), Outcome::noSpeech},
                    RefusalCase{"AlmostNoSpeech", withSpeechFrames(makeLesson({33}), 1'799), Outcome::noSpeech},
                    RefusalCase{"NoVideo", Lesson{{}, makeLesson({33}).cues}, Outcome::noSpeech},
                    RefusalCase{"SpeechEverywhere", withSpeechEverywhere(makeLesson({33})), Outcome::notConfident},
                    RefusalCase{"UnrelatedSpeech", unrelated(34, 35), Outcome::notConfident},
                    RefusalCase{"OtherUnrelatedSpeech", unrelated(36, 37), Outcome::notConfident},
                    RefusalCase{"UnrelatedShortLesson",
                                Lesson{makeLesson({38, 8 * 60'000}).activity, makeLesson({39, 8 * 60'000}).cues},
                                Outcome::notConfident}),
    [](const auto& info) { return info.param.name; });

// The flag is up before the call, so the first fit must stop without a result. The second fit uses
// the same lesson and the same flag, now lowered, which shows that the flag alone made the
// difference and that cancelling leaves nothing behind.
TEST(FitCancellation, ARaisedFlagStopsTheFitBeforeAnyScale) {
    const Lesson lesson = makeLesson({41, 120 * 60'000, -2'000});
    std::atomic_bool cancelled = true;
    EXPECT_EQ(fit(lesson, &cancelled).outcome, Outcome::cancelled);
    cancelled = false;
    const SubtitleFit result = fit(lesson, &cancelled);
    EXPECT_EQ(result.outcome, Outcome::fitted);
    EXPECT_LE(std::abs(result.offsetMs - -2'000), kToleranceMs);
}

}  // namespace
}  // namespace align
