// align_quality_bench [DB]
//
// The whole alignment chain on synthetic spoken lessons: the host's speech activity analysis of
// the lesson's sound, then App's subtitle fit of a mis-timed subtitle file to it.
//
// Each lesson (4–8 minutes, seeded) strings together English and Mandarin sentences spoken by
// espeak-ng, 0.4–4 s apart, over a bed of pink noise and chord music DB (10) below the speech, and
// is written as a 16 kHz WAV in a temporary folder. Its subtitle file has one cue per sentence,
// timed exactly, then shifted by up to ±60 s and stretched by a frame-rate ratio (or not), as
// real files come. Prints how many fits are right (offset within 50 ms, right scale), the errors,
// the outcomes and confidences, how many of 20 unshifted lessons would be changed, how well the
// detector heard the speech, and the time the analysis and the fit take.
//
// The sentences are spoken once and kept in $ALIGN_BENCH_MEDIA (or /tmp/align-bench-media); the
// lessons are made by spoken_lesson.h.
#include <QByteArray>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <map>
#include <random>
#include <span>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "align/subtitle_fit.h"
#include "speech_activity_analysis.h"
#include "speech_activity_cache.h"
#include "spoken_lesson.h"

namespace {

namespace speech = host::speech_activity;
using align::SubtitleFit;
using Outcome = SubtitleFit::Outcome;

using spoken_lesson::kRate;
using spoken_lesson::Lesson;
using spoken_lesson::Placed;
using spoken_lesson::Sentence;

constexpr double kSamplesPerMs = kRate / 1000.0;
constexpr int kShiftedLessons = 100;
constexpr int kUnshiftedLessons = 20;
constexpr std::int64_t kRightWithinMs = 50;
constexpr double kDefaultBedBelowSpeechDb = 10;

double toMs(std::int64_t samples) {
    return double(samples) / kSamplesPerMs;
}

// The subtitle file of a lesson whose correction is (scale, offsetMs): one cue per sentence at
// file time = (speech time - offset) / scale, dropping those that would start before zero.
std::vector<align::CueSpan> misTimedCues(const Lesson& lesson, double scale, std::int64_t offsetMs) {
    std::vector<align::CueSpan> cues;
    for (const Placed& p : lesson.sentences) {
        const double start = (toMs(p.start) - double(offsetMs)) / scale;
        const double end = (toMs(p.start + p.length) - double(offsetMs)) / scale;
        if (start >= 0) cues.push_back({std::llround(start), std::llround(end)});
    }
    return cues;
}

// The frames [first, last) of a sentence: those whose middle is spoken.
std::pair<std::int64_t, std::int64_t> framesOf(const Placed& p) {
    const auto frame = [](std::int64_t sample) {
        return std::int64_t(std::ceil((toMs(sample) - align::kActivityFrameMs / 2.0) / align::kActivityFrameMs));
    };
    return {frame(p.start), frame(p.start + p.length)};
}

// The activity a perfect detector would give.
std::vector<std::uint8_t> exactActivity(const Lesson& lesson) {
    std::vector<std::uint8_t> activity(lesson.sound.size() / (kRate / 100), 0);
    for (const Placed& p : lesson.sentences) {
        const auto [first, last] = framesOf(p);
        for (auto f = std::max<std::int64_t>(first, 0); f < std::min<std::int64_t>(last, std::int64_t(activity.size()));
             ++f)
            activity[std::size_t(f)] = 1;
    }
    return activity;
}

// How the detector heard a lesson, in frames: the spoken frames it found, per language, and the
// others it took for speech, apart from those just after a sentence (its hang-over).
struct Hearing {
    std::int64_t spoken[2]{}, found[2]{};
    std::int64_t quiet = 0, falseSpeech = 0, quietPastHangover = 0, falsePastHangover = 0;

    void add(const Hearing& o) {
        for (int l = 0; l < 2; ++l) spoken[l] += o.spoken[l], found[l] += o.found[l];
        quiet += o.quiet, falseSpeech += o.falseSpeech;
        quietPastHangover += o.quietPastHangover, falsePastHangover += o.falsePastHangover;
    }
};

constexpr int kHangoverFrames = 30;

Hearing hearing(const Lesson& lesson, std::span<const std::uint8_t> activity) {
    // 0 quiet, 1 just after a sentence, 2 English, 3 Mandarin.
    std::vector<std::uint8_t> truth(activity.size(), 0);
    for (const Placed& p : lesson.sentences) {
        const auto [first, last] = framesOf(p);
        for (auto f = std::max<std::int64_t>(first, 0); f < std::int64_t(truth.size()); ++f) {
            if (f < last)
                truth[std::size_t(f)] = p.chinese ? 3 : 2;
            else if (f < last + kHangoverFrames && truth[std::size_t(f)] == 0)
                truth[std::size_t(f)] = 1;
            else
                break;
        }
    }
    Hearing h;
    for (std::size_t f = 0; f < activity.size(); ++f) {
        const bool heard = activity[f] != 0;
        if (truth[f] >= 2) {
            const int l = truth[f] - 2;
            ++h.spoken[l];
            h.found[l] += heard;
        } else {
            ++h.quiet;
            h.falseSpeech += heard;
            if (truth[f] == 0) ++h.quietPastHangover, h.falsePastHangover += heard;
        }
    }
    return h;
}

std::string quantiles(std::vector<double> v, const char* format = "%.0f") {
    if (v.empty()) return "none";
    std::sort(v.begin(), v.end());
    const auto at = [&](double q) { return v[std::min(v.size() - 1, std::size_t(q * double(v.size())))]; };
    const auto text = [&](double x) {
        char buffer[32];
        std::snprintf(buffer, sizeof buffer, format, x);
        return std::string(buffer);
    };
    return "min " + text(v.front()) + "  median " + text(at(0.5)) + "  p95 " + text(at(0.95)) + "  worst " +
           text(v.back());
}

std::span<const std::uint8_t> bytes(const QByteArray& activity) {
    return {reinterpret_cast<const std::uint8_t*>(activity.constData()), std::size_t(activity.size())};
}

struct Timing {
    double making = 0, analysis = 0, fit = 0, soundSeconds = 0;
};

// What every lesson of a run shares.
struct Setting {
    const std::vector<Sentence>& pool;
    const QTemporaryDir& work;
    const speech::ActivityCache& cache;
    QString library;
    double bedBelowSpeechDb;
};

struct Result {
    SubtitleFit fit{};
    SubtitleFit exactFit{};  // the same cues against the activity a perfect detector would give
    Hearing heard;
    std::size_t cues = 0;
    std::int64_t firstCueMs = 0, lastCueMs = 0;
    double minutes = 0, chineseShare = 0, bedWholeDb = 0;
    std::int64_t clipped = 0;
};

// Makes the lesson of `seed`, analyses its sound as the host would, and fits its subtitle file,
// mis-timed by (scale, offsetMs), to what was found.
Result runLesson(std::uint32_t seed, double scale, std::int64_t offsetMs, const Setting& setting, Timing& timing) {
    QElapsedTimer timer;
    timer.start();
    const Lesson lesson = spoken_lesson::makeLesson(seed, setting.pool, setting.bedBelowSpeechDb);
    const QString path = setting.work.filePath(QStringLiteral("lesson-%1.wav").arg(seed));
    if (!spoken_lesson::writeWav(path, lesson.sound)) throw std::runtime_error("cannot write " + path.toStdString());
    timing.making += double(timer.nsecsElapsed()) / 1e9;
    timing.soundSeconds += double(lesson.sound.size()) / kRate;

    const std::atomic_bool cancelled = false;
    timer.restart();
    const speech::Analysis analysis = speech::analyseSpeechActivity(path, setting.cache, setting.library, cancelled);
    timing.analysis += double(timer.nsecsElapsed()) / 1e9;
    QFile::remove(path);

    Result result;
    const std::vector<align::CueSpan> cues = misTimedCues(lesson, scale, offsetMs);
    timer.restart();
    result.fit = align::fitSubtitles(bytes(analysis.activity), cues);
    timing.fit += double(timer.nsecsElapsed()) / 1e9;
    result.exactFit = align::fitSubtitles(exactActivity(lesson), cues);

    result.heard = hearing(lesson, bytes(analysis.activity));
    result.cues = cues.size();
    if (!cues.empty()) result.firstCueMs = cues.front().startMs, result.lastCueMs = cues.back().endMs;
    result.minutes = double(lesson.sound.size()) / kRate / 60;
    std::int64_t chineseSamples = 0, spokenSamples = 0;
    for (const Placed& p : lesson.sentences) {
        spokenSamples += p.length;
        chineseSamples += p.chinese ? p.length : 0;
    }
    result.chineseShare = spokenSamples ? double(chineseSamples) / double(spokenSamples) : 0;
    result.bedWholeDb = lesson.bedWholeDb;
    result.clipped = lesson.clipped;
    return result;
}

bool gaveGuess(Outcome outcome) {
    return outcome == Outcome::fitted || outcome == Outcome::alreadyAligned || outcome == Outcome::notConfident;
}

bool accepted(Outcome outcome) {
    return outcome == Outcome::fitted || outcome == Outcome::alreadyAligned;
}

// The farthest any cue lands from its speech once corrected by `fit` instead of the truth: the
// difference of two linear maps is largest at an end of the cues' span.
double largestCueErrorMs(const Result& r, double scale, std::int64_t offsetMs) {
    const auto error = [&](double fileMs) {
        return std::abs(fileMs * r.fit.scale + double(r.fit.offsetMs) - (fileMs * scale + double(offsetMs)));
    };
    return std::max(error(double(r.firstCueMs)), error(double(r.lastCueMs)));
}

bool isRight(const SubtitleFit& fit, double scale, std::int64_t offsetMs) {
    return accepted(fit.outcome) && fit.scale == scale && std::abs(fit.offsetMs - offsetMs) <= kRightWithinMs;
}

void printHearing(const Hearing& h) {
    std::printf("  spoken frames found: English %.1f%%, Mandarin %.1f%% (of frames within the sentences' spans)\n",
                100.0 * double(h.found[0]) / double(std::max<std::int64_t>(1, h.spoken[0])),
                100.0 * double(h.found[1]) / double(std::max<std::int64_t>(1, h.spoken[1])));
    std::printf("  other frames taken for speech: %.1f%%; past %d ms after a sentence: %.1f%%\n",
                100.0 * double(h.falseSpeech) / double(std::max<std::int64_t>(1, h.quiet)),
                kHangoverFrames * align::kActivityFrameMs,
                100.0 * double(h.falsePastHangover) / double(std::max<std::int64_t>(1, h.quietPastHangover)));
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    double bedBelowSpeechDb = kDefaultBedBelowSpeechDb;
    if (argc > 2 || (argc == 2 && !(std::istringstream(argv[1]) >> bedBelowSpeechDb))) {
        std::fprintf(stderr, "usage: align_quality_bench [DB]   the bed DB below the speech (%.0f when not given)\n",
                     kDefaultBedBelowSpeechDb);
        return 2;
    }
    QElapsedTimer total;
    total.start();

    int spokenNow = 0;
    const std::vector<Sentence> pool = spoken_lesson::sentencePool(spokenNow);
    if (pool.empty()) return 1;
    double seconds[2]{};
    int counts[2]{};
    for (const Sentence& s : pool) {
        seconds[s.chinese] += double(s.samples.size()) / kRate;
        ++counts[s.chinese];
    }
    std::printf(
        "sentences: %d English (mean %.1f s), %d Mandarin (mean %.1f s), espeak-ng; %d spoken now, the rest "
        "from %s\n",
        counts[0], seconds[0] / std::max(1, counts[0]), counts[1], seconds[1] / std::max(1, counts[1]), spokenNow,
        qPrintable(spoken_lesson::mediaFolder()));

    QTemporaryDir work;
    const speech::ActivityCache cache(work.filePath(QStringLiteral("cache")));
    const Setting setting{pool, work, cache, speech::detectionLibraryBesideTheProgram(), bedBelowSpeechDb};
    Timing timing;

    // 1. Mis-timed lessons: offsets uniform in ±60 s, the six frame-rate ratios and 1 in turn.
    std::mt19937 random(2025);
    std::uniform_int_distribution<std::int64_t> shift(-60'000, 60'000);
    int right = 0, withinOffset = 0, rightScale = 0, exactRight = 0;
    std::map<double, std::pair<int, int>> byScale;  // scale: right, lessons
    std::map<std::string, int> outcomes;
    std::vector<double> offsetErrors, signedErrors, cueErrors, confidences, rightConfidences, wrongConfidences;
    std::vector<double> exactSignedErrors, bedWholeDbs, minutes;
    std::vector<double> chineseShares;
    std::int64_t clipped = 0;
    Hearing heard;
    std::vector<std::string> misses;
    for (int i = 0; i < kShiftedLessons; ++i) {
        const double scale = i % 7 < 6 ? align::kFitScales[1 + i % 7] : 1.0;
        const std::int64_t offsetMs = shift(random);
        const auto seed = std::uint32_t(1000 + i);
        Result r;
        try {
            r = runLesson(seed, scale, offsetMs, setting, timing);
        } catch (const std::exception& error) {
            std::fprintf(stderr, "lesson %u: %s\n", seed, error.what());
            return 1;
        }
        const bool good = isRight(r.fit, scale, offsetMs);
        right += good;
        exactRight += isRight(r.exactFit, scale, offsetMs);
        withinOffset += std::abs(r.fit.offsetMs - offsetMs) <= kRightWithinMs;
        rightScale += r.fit.scale == scale;
        byScale[scale].first += good;
        ++byScale[scale].second;
        ++outcomes[align::outcomeName(r.fit.outcome)];
        if (gaveGuess(r.fit.outcome)) {
            offsetErrors.push_back(std::abs(double(r.fit.offsetMs - offsetMs)));
            signedErrors.push_back(double(r.fit.offsetMs - offsetMs));
        }
        if (gaveGuess(r.exactFit.outcome) && r.exactFit.scale == scale) {
            exactSignedErrors.push_back(double(r.exactFit.offsetMs - offsetMs));
            cueErrors.push_back(largestCueErrorMs(r, scale, offsetMs));
        }
        confidences.push_back(r.fit.confidence);
        (good ? rightConfidences : wrongConfidences).push_back(r.fit.confidence);
        bedWholeDbs.push_back(r.bedWholeDb);
        minutes.push_back(r.minutes);
        chineseShares.push_back(100 * r.chineseShare);
        clipped += r.clipped;
        heard.add(r.heard);
        if (!good) {
            char line[256];
            std::snprintf(line, sizeof line,
                          "  miss: seed %u, %.1f min, %.0f%% Mandarin, %zu cues, made %+lld ms x%.6f, found %+lld ms "
                          "x%.6f, %s, confidence %.3f; exact activity: %+lld ms x%.6f, %s\n",
                          seed, r.minutes, 100 * r.chineseShare, r.cues, (long long)offsetMs, scale,
                          (long long)r.fit.offsetMs, r.fit.scale, align::outcomeName(r.fit.outcome), r.fit.confidence,
                          (long long)r.exactFit.offsetMs, r.exactFit.scale, align::outcomeName(r.exactFit.outcome));
            misses.push_back(line);
        }
    }

    std::printf("lessons: %d, %s min; Mandarin share of the speech %s%%\n", kShiftedLessons,
                quantiles(minutes, "%.1f").c_str(), quantiles(chineseShares).c_str());
    std::printf(
        "  speech at %.0f dBFS RMS over the spoken parts; the bed (pink noise and sine chord music %.0f dB above it) "
        "%.1f dB below that over the same parts\n",
        spoken_lesson::kSpeechDbfs, spoken_lesson::kMusicAboveNoiseDb, setting.bedBelowSpeechDb);
    std::printf("  the bed over the whole lesson against the speech, dB: %s; clipped samples: %lld\n",
                quantiles(bedWholeDbs, "%+.2f").c_str(), (long long)clipped);
    std::printf("speech detection (the host's analysis) on these lessons:\n");
    printHearing(heard);
    std::printf("mis-timed lessons (offset in ±60 s; scale 1 or a frame-rate ratio): %d\n", kShiftedLessons);
    std::printf("  right (fitted or alreadyAligned, offset within %lld ms, right scale): %d of %d (goal: 95 or more)\n",
                (long long)kRightWithinMs, right, kShiftedLessons);
    std::printf("  offset within %lld ms: %d; right scale: %d\n", (long long)kRightWithinMs, withinOffset, rightScale);
    for (const auto& [scale, tally] : byScale)
        std::printf("    scale %.6f: %d of %d right\n", scale, tally.first, tally.second);
    std::printf("  offset error, ms (%zu with a guess): %s\n", offsetErrors.size(), quantiles(offsetErrors).c_str());
    std::printf("  found - made, ms: %s\n", quantiles(signedErrors).c_str());
    std::printf("  farthest cue from its speech once corrected, ms: %s\n", quantiles(cueErrors).c_str());
    std::printf("  outcomes:");
    for (const auto& [name, count] : outcomes) std::printf(" %s %d", name.c_str(), count);
    std::printf("\n  confidence (threshold %.2f): %s\n", align::kMinConfidence, quantiles(confidences, "%.3f").c_str());
    std::printf("    of the right fits: %s\n", quantiles(rightConfidences, "%.3f").c_str());
    std::printf("    of the others:     %s\n", quantiles(wrongConfidences, "%.3f").c_str());
    std::printf("  right with the exact speech activity instead of the detected one: %d of %d\n", exactRight,
                kShiftedLessons);
    std::printf("    found - made, ms: %s\n", quantiles(exactSignedErrors).c_str());
    for (const std::string& miss : misses) std::fputs(miss.c_str(), stdout);

    // 2. Lessons whose subtitle files are already right: none should be changed.
    int changed = 0;
    std::map<std::string, int> unshiftedOutcomes;
    std::vector<double> unshiftedOffsets, unshiftedConfidences;
    for (int i = 0; i < kUnshiftedLessons; ++i) {
        const auto seed = std::uint32_t(2000 + i);
        Result r;
        try {
            r = runLesson(seed, 1.0, 0, setting, timing);
        } catch (const std::exception& error) {
            std::fprintf(stderr, "lesson %u: %s\n", seed, error.what());
            return 1;
        }
        changed += r.fit.outcome == Outcome::fitted;
        ++unshiftedOutcomes[align::outcomeName(r.fit.outcome)];
        unshiftedOffsets.push_back(double(r.fit.offsetMs));
        unshiftedConfidences.push_back(r.fit.confidence);
        if (r.fit.outcome != Outcome::alreadyAligned)
            std::printf("  unshifted seed %u: found %+lld ms x%.6f, %s, confidence %.3f\n", seed,
                        (long long)r.fit.offsetMs, r.fit.scale, align::outcomeName(r.fit.outcome), r.fit.confidence);
    }
    std::printf("unshifted lessons: %d; would change the file (fitted): %d (goal: none)\n", kUnshiftedLessons, changed);
    std::printf("  outcomes:");
    for (const auto& [name, count] : unshiftedOutcomes) std::printf(" %s %d", name.c_str(), count);
    std::printf("\n  offset found, ms: %s\n", quantiles(unshiftedOffsets).c_str());
    std::printf("  confidence: %s\n", quantiles(unshiftedConfidences, "%.3f").c_str());

    const int lessons = kShiftedLessons + kUnshiftedLessons;
    std::printf("time, %d lessons, %.0f min of sound:\n", lessons, timing.soundSeconds / 60);
    std::printf("  making the lessons (mix and WAV):   %7.1f s\n", timing.making);
    std::printf("  speech activity analysis:           %7.1f s  (%.0fx real time)\n", timing.analysis,
                timing.soundSeconds / timing.analysis);
    std::printf("  subtitle fit:                       %7.2f s  (%.1f ms a lesson)\n", timing.fit,
                timing.fit / lessons * 1e3);
    std::printf("  whole run:                          %7.1f s\n", double(total.nsecsElapsed()) / 1e9);
    return 0;
}
