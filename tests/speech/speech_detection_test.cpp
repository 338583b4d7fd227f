// The speech detection on its own (FFmpeg's decoding and WebRTC's voice detection), on sound that
// espeak-ng speaks at known times.
#include <gtest/gtest.h>
#include <tessa/channels/speech_activity.h>

#include <QByteArray>
#include <atomic>
#include <memory>
#include <random>
#include <stdexcept>

#include "speech_activity_failure.h"
#include "speech_activity_parts.h"
#include "speech_media.h"

namespace {

using host::speech_activity::DetectionOptions;
using host::speech_activity::Failure;
using testing_support::Span;
using testing_support::SpeechMedia;
namespace errors = tessa::channels::speech_activity::error;

constexpr double kFrame = 0.010;
// Where a phrase begins and ends, the activity may be off by this much.
constexpr double kEdge = 0.10;
// After the last syllable the detector holds on to speech for up to 9 frames (its hang-over in
// the most demanding mode), which a phrase's end may be late by besides.
constexpr double kHangOver = 0.09;

SpeechMedia& media() {
    static SpeechMedia made;
    return made;
}

QString failureOf(const QString& path, const DetectionOptions& options, std::atomic_bool& cancelled) {
    try {
        host::speech_activity::detectSpeech(path, cancelled, options);
    } catch (const Failure& failure) {
        return failure.code();
    } catch (const std::exception& error) {
        return QString::fromLocal8Bit(error.what());
    }
    return QStringLiteral("none");
}

QString failureOf(const QString& path, const DetectionOptions& options = {}) {
    std::atomic_bool cancelled = false;
    return failureOf(path, options, cancelled);
}

int speechIn(const QByteArray& activity, double from, double to) {
    int count = 0;
    for (int i = std::max(0, int(from / kFrame)); i < std::min<int>(activity.size(), int(to / kFrame)); ++i)
        count += activity[i];
    return count;
}

// The longest run of speech frames in [from, to), in seconds.
double longestSpeechIn(const QByteArray& activity, double from, double to) {
    int longest = 0, run = 0;
    for (int i = std::max(0, int(from / kFrame)); i < std::min<int>(activity.size(), int(to / kFrame)); ++i) {
        run = activity[i] ? run + 1 : 0;
        longest = std::max(longest, run);
    }
    return longest * kFrame;
}

// The phrases in each container and codec -----------------------------------------------------

struct Encoding {
    const char* name;
    const char* file;
    QStringList arguments;
    bool withPicture;
};

class Phrases : public ::testing::TestWithParam<Encoding> {};

TEST_P(Phrases, AreMarkedWhereTheyAreSpokenAndTheSilenceIsNot) {
    ASSERT_TRUE(media().ready()) << "espeak-ng or ffmpeg made no sound";
    const QString path =
        media().make(QString::fromLatin1(GetParam().file), GetParam().arguments, GetParam().withPicture);
    ASSERT_FALSE(path.isEmpty()) << "ffmpeg made no file";
    std::atomic_bool cancelled = false;
    const QByteArray activity = host::speech_activity::detectSpeech(path, cancelled);

    EXPECT_NEAR(activity.size(), SpeechMedia::kLength / kFrame, 2);
    const std::vector<Span>& spoken = media().spoken();
    for (std::size_t i = 0; i < spoken.size(); ++i) {
        SCOPED_TRACE(i);
        const Span phrase = spoken[i];
        int first = int((phrase.start - 0.5) / kFrame), last = int((phrase.end + 0.5) / kFrame);
        while (first < last && !activity[first]) ++first;
        while (last > first && !activity[last]) --last;
        EXPECT_NEAR(first * kFrame, phrase.start, kEdge);
        EXPECT_GE((last + 1) * kFrame, phrase.end - kEdge);
        EXPECT_LE((last + 1) * kFrame, phrase.end + kHangOver + kEdge);
        // Between its edges a phrase is mostly speech; the pauses between words may not be.
        EXPECT_GE(speechIn(activity, phrase.start, phrase.end), 0.8 * (phrase.end - phrase.start) / kFrame);
    }
    // The silence (with its faint noise) before, between and after the phrases.
    std::vector<Span> quiet{{0, spoken.front().start - kEdge}};
    for (std::size_t i = 0; i + 1 < spoken.size(); ++i)
        quiet.push_back({spoken[i].end + kHangOver + kEdge, spoken[i + 1].start - kEdge});
    quiet.push_back({spoken.back().end + kHangOver + kEdge, SpeechMedia::kLength});
    for (const Span& gap : quiet) {
        SCOPED_TRACE(gap.start);
        EXPECT_LE(speechIn(activity, gap.start, gap.end), 0.02 * (gap.end - gap.start) / kFrame);
        EXPECT_LT(longestSpeechIn(activity, gap.start, gap.end), 0.1);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Encodings, Phrases,
    ::testing::Values(Encoding{"aacInMp4WithPicture", "lesson.mp4", {"-c:a", "aac", "-b:a", "128k"}, true},
                      Encoding{"mp3At44kMono", "lesson.mp3", {"-ar", "44100", "-ac", "1", "-c:a", "libmp3lame"}, false},
                      Encoding{"opusInMkvWithPicture", "lesson.mkv", {"-c:a", "libopus"}, true},
                      Encoding{"pcmWavAt8k", "lesson.wav", {"-ar", "8000", "-c:a", "pcm_s16le"}, false}),
    [](const auto& info) { return std::string(info.param.name); });

// Files without speech to find --------------------------------------------------------------------

TEST(SpeechDetection, AVideoWithoutSoundHasNoAudio) {
    const QString path = media().silentVideo();
    ASSERT_FALSE(path.isEmpty());
    EXPECT_EQ(failureOf(path), errors::kNoAudio);
}

struct Unreadable {
    const char* name;
    QString (*make)();
};

class UnreadableFile : public ::testing::TestWithParam<Unreadable> {};

TEST_P(UnreadableFile, FailsAsUnreadable) {
    const QString path = GetParam().make();
    ASSERT_FALSE(path.isEmpty());
    EXPECT_EQ(failureOf(path), errors::kUnreadable);
}

INSTANTIATE_TEST_SUITE_P(
    Files, UnreadableFile,
    ::testing::Values(Unreadable{"missing", [] { return media().folder() + QStringLiteral("/nothing-here.mp4"); }},
                      Unreadable{"aFolder", [] { return media().folder(); }},
                      Unreadable{"empty", [] { return media().write(QStringLiteral("empty.mp4"), {}); }},
                      Unreadable{"textNamedMp4",
                                 [] {
                                     return media().write(QStringLiteral("notes.mp4"),
                                                          "Notes for lesson one.\nWords: 你好, 谢谢.\n");
                                 }},
                      // An MP4 whose index comes after the sound, cut before it: nothing says what the bytes are.
                      Unreadable{"cutShort",
                                 [] {
                                     const QString whole = media().make(QStringLiteral("whole.mp4"), {"-c:a", "aac"});
                                     QFile file(whole);
                                     if (!file.open(QIODevice::ReadOnly)) return QString();
                                     return media().write(QStringLiteral("cut.mp4"), file.read(file.size() / 2));
                                 }},
                      // A colon in the name is not a protocol.
                      Unreadable{"colonInName",
                                 [] { return media().write(QStringLiteral("http:notes.mp4"), "not a video"); }}),
    [](const auto& info) { return std::string(info.param.name); });

// Parts analysed in parallel ------------------------------------------------------------------------

// The halves of a file, found at once by two decoders, join into what one pass finds. The first
// half is found just as one pass finds it. The detector adapts to what it has heard, so the second
// half's, warmed up on the sound just before it but not on all of it, may decide a few frames at
// the edges of words otherwise.
TEST(SpeechDetection, TwoHalvesJoinIntoWhatOnePassFinds) {
    ASSERT_TRUE(media().ready());
    // The phrases three times over (45 s), the seam in the middle of the second round.
    const QString path = media().make(QStringLiteral("thrice.m4a"), {"-af", "aloop=loop=2:size=720000", "-c:a", "aac"});
    ASSERT_FALSE(path.isEmpty());
    std::atomic_bool cancelled = false;
    DetectionOptions onePass;
    onePass.parts = 1;
    DetectionOptions halves;
    halves.parts = 2;
    halves.shortestPart = std::chrono::seconds(10);
    const QByteArray whole = host::speech_activity::detectSpeech(path, cancelled, onePass);
    const QByteArray joined = host::speech_activity::detectSpeech(path, cancelled, halves);
    ASSERT_EQ(joined.size(), whole.size());
    EXPECT_NEAR(whole.size(), 3 * SpeechMedia::kLength / kFrame, 3);
    const qsizetype seam = whole.size() / 2;
    EXPECT_EQ(joined.first(seam - 1), whole.first(seam - 1));
    int differing = 0;
    for (qsizetype i = seam - 1; i < whole.size(); ++i) differing += whole[i] != joined[i];
    EXPECT_LE(differing, 0.005 * whole.size());
    EXPECT_GT(joined.sliced(seam).count('\1'), 0.4 * (whole.size() - seam)) << "the phrases after the seam are found";
}

// Damaged sound -----------------------------------------------------------------------------------

// The first speech frame within half a second of `at`, in seconds; -1 when there is none.
double speechBeginsNear(const QByteArray& activity, double at) {
    for (int i = std::max(0, int((at - 0.5) / kFrame)); i < std::min<int>(activity.size(), int((at + 0.5) / kFrame));
         ++i)
        if (activity[i]) return i * kFrame;
    return -1;
}

class DamagedSound : public ::testing::TestWithParam<int> {};

// `GetParam()` bytes of garbage over the phrases (three times over, 45 s) from 30% of the file
// in: the speech after the damage is found where it is found in the intact file, within a frame.
TEST_P(DamagedSound, MovesNoSpeechAfterIt) {
    ASSERT_TRUE(media().ready());
    const QString intact = media().make(QStringLiteral("thrice-256k.m4a"),
                                        {"-af", "aloop=loop=2:size=720000", "-c:a", "aac", "-b:a", "256k"});
    ASSERT_FALSE(intact.isEmpty());
    QFile file(intact);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QByteArray bytes = file.readAll();
    const qsizetype at = bytes.size() * 3 / 10, count = GetParam();
    ASSERT_LT(at + count, bytes.size() * 9 / 10);
    std::mt19937 random(11);
    for (qsizetype i = at; i < at + count; ++i) bytes[i] = char(random());
    const QString damaged = media().write(QStringLiteral("damaged-%1.m4a").arg(count), bytes);

    std::atomic_bool cancelled = false;
    DetectionOptions onePass;
    onePass.parts = 1;
    const QByteArray before = host::speech_activity::detectSpeech(intact, cancelled, onePass);
    QByteArray after;
    ASSERT_NO_THROW(after = host::speech_activity::detectSpeech(damaged, cancelled, onePass));
    EXPECT_NEAR(after.size(), before.size(), 1);
    // Where the damage ends in time, the sound taking nearly all of the file, and a second on.
    const double clear = 3 * SpeechMedia::kLength * double(at + count) / double(bytes.size()) + 1.0;
    int compared = 0;
    for (int round = 0; round < 3; ++round)
        for (const Span& phrase : media().spoken()) {
            const double start = phrase.start + round * SpeechMedia::kLength;
            if (start < clear) continue;
            SCOPED_TRACE(start);
            const double found = speechBeginsNear(before, start);
            ASSERT_GE(found, 0) << "the intact file's phrase is found";
            EXPECT_NEAR(speechBeginsNear(after, start), found, 1.5 * kFrame);
            ++compared;
        }
    EXPECT_GE(compared, 2);
}

INSTANTIATE_TEST_SUITE_P(GarbageBytes, DamagedSound, ::testing::Values(2'000, 20'000, 200'000),
                         [](const auto& info) { return std::to_string(info.param); });

// Cancelling --------------------------------------------------------------------------------------

// Cancelled during the first progress report, the detection stops at the next packet: nothing
// more is reported, and it fails as cancelled.
TEST(SpeechDetection, StopsAtTheNextPacketOnceCancelled) {
    const QString path = media().endlessSilence();
    ASSERT_FALSE(path.isEmpty());
    std::atomic_bool cancelled = false;
    int reportsAfterCancel = 0;
    std::vector<double> fractions;
    DetectionOptions options;
    options.parts = 1;
    options.progress = [&](double fraction) {
        if (cancelled) ++reportsAfterCancel;
        fractions.push_back(fraction);
        cancelled = true;
    };
    QString code;
    try {
        host::speech_activity::detectSpeech(path, cancelled, options);
    } catch (const Failure& failure) {
        code = failure.code();
    }
    EXPECT_EQ(code, errors::kCancelled);
    EXPECT_EQ(reportsAfterCancel, 0);
    ASSERT_EQ(fractions.size(), 1u);
    EXPECT_GT(fractions[0], 0.0);
    EXPECT_LT(fractions[0], 0.01);
}

// Sound said to begin far past the end of its file ------------------------------------------------

// Progress that ends a detection which runs on (by throwing out of it) once it has reported more
// seconds of sound than `seconds`: how far it went, not how long it took.
struct WorkBound {
    explicit WorkBound(double seconds) : most(int(seconds) + 2) {}
    void operator()(double) {
        if (++reports > most) throw std::runtime_error("the detection ran on");
    }
    const int most;
    int reports = 0;
};

// A lesson whose sound a crafted header puts 10^8 s (three years) after its picture of 15 s. The
// file lasts as long as its streams do: the detection listens to no more than that, and finds
// no speech where there is none.
TEST(SpeechDetection, SoundSaidToBeginYearsInIsNotListenedForThatLong) {
    ASSERT_TRUE(media().ready());
    const QString lesson = media().make(QStringLiteral("to-move.mp4"), {"-c:a", "aac", "-shortest"}, true);
    const QString moved = media().withSoundMoved(lesson, 1e8, QStringLiteral("years-in.mp4"));
    ASSERT_FALSE(moved.isEmpty()) << "ffmpeg made no file";
    std::atomic_bool cancelled = false;
    auto bound = std::make_shared<WorkBound>(SpeechMedia::kLength);
    DetectionOptions options;
    options.progress = [bound](double fraction) { (*bound)(fraction); };
    QByteArray activity;
    ASSERT_NO_THROW(activity = host::speech_activity::detectSpeech(moved, cancelled, options));
    EXPECT_LE(activity.size(), (SpeechMedia::kLength + 1) / kFrame);
    EXPECT_EQ(activity.count('\1'), 0);
    EXPECT_LE(host::speech_activity::longestActivity(moved, cancelled), (SpeechMedia::kLength * 2 + 61) / kFrame);
}

// Sound that begins ten hours after its picture, as the file declares: cancelled while the silence before it is
// filled in, the detection stops there.
TEST(SpeechDetection, CancelStopsItWhileItFillsInSilence) {
    ASSERT_TRUE(media().ready());
    const QString lesson = media().make(QStringLiteral("to-move.mkv"), {"-c:a", "flac"}, true);
    const QString path = media().withSoundMoved(lesson, 36000, QStringLiteral("ten-hours-in.mkv"));
    ASSERT_FALSE(path.isEmpty()) << "ffmpeg made no file";
    std::atomic_bool cancelled = false;
    int reports = 0, reportsAfterCancel = 0;
    DetectionOptions options;
    options.parts = 1;
    options.progress = [&](double) {
        if (cancelled && ++reportsAfterCancel > 100) throw std::runtime_error("cancel was not heard");
        if (++reports == 2) cancelled = true;
    };
    EXPECT_EQ(failureOf(path, options, cancelled), errors::kCancelled);
    EXPECT_EQ(reports, 2);
    EXPECT_EQ(reportsAfterCancel, 0);
}

TEST(SpeechDetection, CancelledBeforeItStartsItFailsAsCancelled) {
    std::atomic_bool cancelled = true;
    try {
        host::speech_activity::detectSpeech(media().endlessSilence(), cancelled);
        ADD_FAILURE() << "no failure";
    } catch (const Failure& failure) {
        EXPECT_EQ(failure.code(), errors::kCancelled);
    }
}

}  // namespace
