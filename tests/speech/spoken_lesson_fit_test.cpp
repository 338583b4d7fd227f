// The whole chain on a lesson that espeak-ng speaks: the sound's speech found by the real
// detection, then the cues of a mis-timed subtitle file fitted to it.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <atomic>
#include <cmath>

#include "align/subtitle_fit.h"
#include "speech_activity_analysis.h"
#include "support/spoken_words.h"

namespace {

using align::SubtitleFit;
using Outcome = SubtitleFit::Outcome;

// The word times, the mixed sound and ffmpeg's `-t` cut take their length from here, so they
// change together.
constexpr int kLengthSeconds = 96;

// The lesson's sound, and its speech as the detection finds it, made once for all cases.
class SpokenLesson {
public:
    // When speaking the words or mixing them fails, the constructor returns early and `activity`
    // stays empty. Each case asserts on that first, so a missing tool shows as a failure and not
    // as a bad fit.
    SpokenLesson() : words(testing_support::lessonWords(kLengthSeconds)) {
        QStringList inputs;
        QString filter;
        const QString sound = dir.filePath(QStringLiteral("lesson.wav"));
        if (!testing_support::soundInputs(dir.path(), words, kLengthSeconds, inputs, filter) ||
            !testing_support::runProgram("ffmpeg", QStringList{"-v", "error", "-y"}
                                                       << inputs << "-filter_complex" << filter << "-map"
                                                       << "[sound]"
                                                       << "-ar"
                                                       << "16000"
                                                       << "-ac"
                                                       << "1"
                                                       << "-t" << QString::number(kLengthSeconds) << sound))
            return;
        const std::atomic_bool cancelled{false};
        // The cache lies in this run's own temporary folder, so the activity cannot come from what
        // an earlier run stored.
        activity = host::speech_activity::analyseSpeechActivity(
                       sound, host::speech_activity::ActivityCache(dir.filePath(QStringLiteral("cache"))),
                       host::speech_activity::detectionLibraryBesideTheProgram(), cancelled)
                       .activity;
    }

    // The cues of a file whose times, multiplied by `scale` and moved by `offsetMs`, are those of
    // the speech.
    std::vector<align::CueSpan> cues(double scale, std::int64_t offsetMs, std::size_t count = 99) const {
        // `count` is only a cap: a lesson with fewer words gives one cue for each word.
        std::vector<align::CueSpan> spans;
        for (const auto& word : words) {
            if (spans.size() == count) break;
            // This inverts speech = file * scale + offsetMs. With scale 25/24 and offset 1500, a
            // word at 4 s gets the file time (4000 - 1500) * 24 / 25 = 2400 ms, and 2400 * 25 / 24
            // + 1500 leads back to 4000. An offset of -2000 puts the same word at 6000 ms, two
            // seconds late.
            const auto fileTime = [&](double seconds) { return std::llround((seconds * 1000 - offsetMs) / scale); };
            spans.push_back({fileTime(word.start), fileTime(word.end)});
        }
        return spans;
    }

    QTemporaryDir dir;
    std::vector<testing_support::SpokenWord> words;
    QByteArray activity;
};

// Made on the first call, so the slow speaking and detecting happen inside the first case that
// asks and are shared by the later ones.
const SpokenLesson& lesson() {
    static const SpokenLesson made;
    return made;
}

// `scale` and `offsetMs` serve twice: they distort the cues, and they are the answer the fit has
// to find.
struct ChainCase {
    const char* name;
    double scale;
    std::int64_t offsetMs;
    std::size_t cues;
    Outcome outcome;
};

class SpokenLessonFit : public ::testing::TestWithParam<ChainCase> {};

TEST_P(SpokenLessonFit, FindsTheTimingTheFileWasMadeWith) {
    const ChainCase& c = GetParam();
    ASSERT_FALSE(lesson().activity.isEmpty()) << "espeak-ng, ffmpeg or the detection failed";
    // A view of the shared lesson's bytes, not a copy; it stays valid because the lesson is static
    // and const.
    const auto* frames = reinterpret_cast<const std::uint8_t*>(lesson().activity.constData());
    const std::vector<align::CueSpan> cues = lesson().cues(c.scale, c.offsetMs, c.cues);
    const SubtitleFit fit = align::fitSubtitles(std::span(frames, std::size_t(lesson().activity.size())), cues);
    // Compared by name so that a mismatch prints readable outcomes.
    EXPECT_STREQ(align::outcomeName(fit.outcome), align::outcomeName(c.outcome)) << "confidence " << fit.confidence;
    if (c.outcome == Outcome::tooFewCues) return;
    // Tight enough that only the exact ratio passes: 1.0416 in place of 25/24 would be off by
    // about 0.00007 and fail.
    EXPECT_NEAR(fit.scale, c.scale, 1e-9);
    // The offset is measured from sound, so it gets a margin: for 1500, anything from 1450 to 1550
    // ms passes.
    EXPECT_LE(std::abs(fit.offsetMs - c.offsetMs), 50) << "found " << fit.offsetMs;
}

INSTANTIATE_TEST_SUITE_P(Speech, SpokenLessonFit,
                         ::testing::Values(ChainCase{"twoSecondsLate", 1.0, -2000, 99, Outcome::fitted},
                                           ChainCase{"earlyByAFraction", 1.0, 450, 99, Outcome::fitted},
                                           ChainCase{"timedForAnotherFrameRate", 25.0 / 24.0, 1500, 99,
                                                     Outcome::fitted},
                                           ChainCase{"alreadyAligned", 1.0, 0, 99, Outcome::alreadyAligned},
                                           ChainCase{"nineCues", 1.0, -2000, 9, Outcome::tooFewCues}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
