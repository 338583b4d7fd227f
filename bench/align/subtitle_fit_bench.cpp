// subtitle_fit_bench [speed|quality]   both when none is given
//   speed:   fitSubtitles on a two-hour synthetic lesson (720,000 frames): wall and CPU time per
//            fit, its peak memory, and how soon a cancellation raised during a fit is honoured
//   quality: 100 seeded synthetic lessons (shifts uniform in ±60 s at each of the seven scales,
//            and unshifted ones) and 100 pairs of unrelated cues and speech: how many fits are
//            right, how many unshifted lessons would be changed, how many unrelated pairs would
//            be fitted, and the confidences on each side of the threshold
#include <time.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "align/subtitle_fit.h"
#include "synthetic_lesson.h"

namespace {

using align::SubtitleFit;
using Outcome = SubtitleFit::Outcome;
using align::synthetic::Lesson;
using align::synthetic::LessonShape;
using align::synthetic::makeLesson;

// Counts the calling thread alone, so work a fit handed to another thread would not show here. The
// clock's zero means nothing by itself; callers subtract two readings.
double cpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec + t.tv_nsec / 1e9;
}

// Finds the first line starting with `field` and parses the number after it; atol skips the
// padding and stops at the unit. Pass the colon too, as in "VmRSS:", since the rest of the line
// must begin with blanks or digits. Returns -1 when no line matches or the file cannot be opened.
long statusKb(const char* field) {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind(field, 0) == 0) return std::atol(line.c_str() + std::string(field).size());
    return -1;
}

// Resets the peak resident size to the present one, so the next peak is the fit's own.
void resetPeakRss() {
    // The temporary stream is flushed and closed at the end of this statement, so the reset has
    // happened before the caller starts its fit.
    std::ofstream("/proc/self/clear_refs") << "5";
}

// Sorts its own copy, so the caller's order stays. An even count gives the upper of the two middle
// values: of four, the third. No values give 0.
double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

void speed() {
    // Two hours are 120 * 60,000 = 7,200,000 ms, which at 720,000 frames makes 10 ms a frame. The
    // offset and scale given here are what the fit should find again.
    const Lesson lesson = makeLesson({2026, 120 * 60'000, -1'240, 25 / 23.976});
    std::printf("two-hour lesson: %zu frames, %zu cues\n", lesson.activity.size(), lesson.cues.size());
    std::vector<double> wall, cpu;
    long peakKb = 0;
    SubtitleFit fit{};
    for (int round = 0; round < 7; ++round) {
        // Read before the peak is reset: this size already holds the lesson and whatever earlier
        // rounds left, so subtracting it from the later peak leaves the growth during the fit.
        const long before = statusKb("VmRSS:");
        resetPeakRss();
        const auto begin = std::chrono::steady_clock::now();
        const double cpuBegin = cpuSeconds();
        fit = align::fitSubtitles(lesson.activity, lesson.cues);
        cpu.push_back(cpuSeconds() - cpuBegin);
        wall.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count());
        // Memory the allocator keeps after one round raises the next round's starting size, so
        // later rounds can show less growth; the maximum keeps the largest.
        peakKb = std::max(peakKb, statusKb("VmHWM:") - before);
    }
    std::printf("  fit: offset %lld ms (made -1240), scale %.6f (made %.6f), confidence %.3f\n",
                static_cast<long long>(fit.offsetMs), fit.scale, 25 / 23.976, fit.confidence);
    std::printf("  time per fit: wall median %.0f ms (best %.0f), cpu median %.0f ms (best %.0f), 7 rounds\n",
                median(wall) * 1e3, *std::min_element(wall.begin(), wall.end()) * 1e3, median(cpu) * 1e3,
                *std::min_element(cpu.begin(), cpu.end()) * 1e3);
    std::printf("  peak memory of a fit above the lesson: %.1f MB\n", peakKb / 1024.0);

    // A cancellation raised from another thread, as the page would, a third of the way in.
    const double best = *std::min_element(wall.begin(), wall.end());
    std::vector<double> latency;
    for (int round = 0; round < 5; ++round) {
        std::atomic_bool cancelled = false;
        std::chrono::steady_clock::time_point raised;
        std::thread canceller([&] {
            // Timed from the fastest round, so that the flag tends to go up while the fit is still
            // running: a best of 300 ms raises it after about 100 ms.
            std::this_thread::sleep_for(std::chrono::duration<double>(best / 3));
            // Stored before the flag is set, so the latency covers the whole time from the flag to
            // the return.
            raised = std::chrono::steady_clock::now();
            cancelled = true;
        });
        const SubtitleFit result = align::fitSubtitles(lesson.activity, lesson.cues, &cancelled);
        // Taken before the join, so waiting for the other thread does not count as latency.
        const auto returned = std::chrono::steady_clock::now();
        // `raised` is not atomic; the join is what makes reading it below free of a race.
        canceller.join();
        // A fit that finished before noticing the flag has no latency to record; the printed count
        // shows how many rounds were cancelled.
        if (result.outcome == Outcome::cancelled)
            latency.push_back(std::chrono::duration<double>(returned - raised).count());
    }
    std::printf("  cancelled a third of the way in: returned %.1f ms after the flag (median; %zu of 5 cancelled)\n",
                median(latency) * 1e3, latency.size());
}

struct Tally {
    int lessons = 0, right = 0, withinOffset = 0, rightScale = 0;
    std::vector<double> errorsMs, signedErrorsMs, confidences;
};

void quality() {
    // The fixed seed repeats the same lessons on each run. Durations and shifts come from this one
    // generator in turn, so adding or reordering a draw changes the lessons after it.
    std::mt19937 random(99);
    std::uniform_int_distribution<std::int64_t> shift(-60'000, 60'000);
    std::uniform_int_distribution<std::int64_t> minutes(10, 120);
    // 84 shifted lessons, 12 at each scale, and 16 unshifted ones: 100.
    Tally shifted, unshifted;
    int unshiftedChanged = 0;
    std::vector<double> unrelatedConfidences;
    int unrelatedAccepted = 0;
    for (int i = 0; i < 100; ++i) {
        LessonShape shape;
        shape.seed = 1000 + i;
        shape.durationMs = minutes(random) * 60'000;
        // 84 is 12 rounds of the seven scales, picked by i % 7, so each scale gets equally many
        // lessons. The other 16 keep the shape's default offset and scale.
        const bool isShifted = i < 84;
        if (isShifted) {
            shape.offsetMs = shift(random);
            shape.scale = align::kFitScales[i % std::size(align::kFitScales)];
        }
        const Lesson lesson = makeLesson(shape);
        const SubtitleFit fit = align::fitSubtitles(lesson.activity, lesson.cues);
        Tally& tally = isShifted ? shifted : unshifted;
        const double error = std::abs(double(fit.offsetMs - shape.offsetMs));
        const bool accepted = fit.outcome == Outcome::fitted || fit.outcome == Outcome::alreadyAligned;
        ++tally.lessons;
        tally.withinOffset += error <= 50;
        // Exact equality works because a shifted lesson's scale is copied from kFitScales: a fit
        // that returns the same entry matches to the last bit.
        tally.rightScale += fit.scale == shape.scale;
        tally.right += accepted && error <= 50 && fit.scale == shape.scale;
        // An offset found with a wrong scale compensates partly for that scale, so its error would
        // say little about precision and is left out.
        if (fit.scale == shape.scale) {
            tally.errorsMs.push_back(error);
            tally.signedErrorsMs.push_back(double(fit.offsetMs - shape.offsetMs));
        }
        tally.confidences.push_back(fit.confidence);
        if (!isShifted) unshiftedChanged += fit.outcome == Outcome::fitted;
        if (!accepted || error > 50 || fit.scale != shape.scale)
            std::printf("  miss: seed %u, %lld min, made %+lld ms x%.6f, found %+lld ms x%.6f, %s, confidence %.3f\n",
                        shape.seed, static_cast<long long>(shape.durationMs / 60'000),
                        static_cast<long long>(shape.offsetMs), shape.scale, static_cast<long long>(fit.offsetMs),
                        fit.scale, align::outcomeName(fit.outcome), fit.confidence);

        // The speech of this lesson against the cues of another of the same length.
        LessonShape other = shape;
        // The seeds 5000 to 5099 never meet the 1000 to 1099 of the lessons; duration, offset and
        // scale stay equal, so the pair differs by seed alone.
        other.seed = 5000 + i;
        const Lesson wrong = makeLesson(other);
        const SubtitleFit unrelated = align::fitSubtitles(lesson.activity, wrong.cues);
        unrelatedConfidences.push_back(unrelated.confidence);
        unrelatedAccepted += unrelated.outcome == Outcome::fitted || unrelated.outcome == Outcome::alreadyAligned;
    }
    const auto quantiles = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        // Takes the value at index q * size without interpolating: for 84 values, p5 is index 4
        // and p95 index 79. The min keeps q = 1 inside the vector.
        const auto at = [&](double q) { return v.empty() ? 0 : v[std::min(v.size() - 1, std::size_t(q * v.size()))]; };
        char text[128];
        std::snprintf(text, sizeof text, "min %.3f  p5 %.3f  median %.3f  p95 %.3f  max %.3f",
                      v.empty() ? 0 : v.front(), at(0.05), at(0.5), at(0.95), v.empty() ? 0 : v.back());
        return std::string(text);
    };
    std::printf("shifted lessons (shift in ±60 s, seven scales, 10–120 min): %d\n", shifted.lessons);
    std::printf("  right (accepted, offset within 50 ms, right scale): %d\n", shifted.right);
    std::printf("  offset within 50 ms: %d, right scale: %d\n", shifted.withinOffset, shifted.rightScale);
    std::printf("  offset error ms at the right scale: %s\n", quantiles(shifted.errorsMs).c_str());
    std::printf("  found - made, ms:                   %s\n", quantiles(shifted.signedErrorsMs).c_str());
    std::printf("unshifted lessons: %d, right: %d, would change the file (fitted): %d\n", unshifted.lessons,
                unshifted.right, unshiftedChanged);
    std::printf("  offset error ms: %s\n", quantiles(unshifted.errorsMs).c_str());
    // Missed fits are included too, so the lowest related confidence may belong to a wrong fit.
    std::vector<double> related = shifted.confidences;
    related.insert(related.end(), unshifted.confidences.begin(), unshifted.confidences.end());
    std::printf("confidence (threshold %.2f)\n", align::kMinConfidence);
    std::printf("  related:   %s\n", quantiles(related).c_str());
    std::printf("  unrelated: %s\n", quantiles(unrelatedConfidences).c_str());
    std::printf("unrelated pairs accepted (fitted or alreadyAligned): %d of 100\n", unrelatedAccepted);
}

}  // namespace

int main(int argc, char* argv[]) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode.empty() || mode == "speed") speed();
    if (mode.empty() || mode == "quality") quality();
    // An unknown mode matched neither test above, so nothing has been measured when the usage line
    // is printed.
    if (!mode.empty() && mode != "speed" && mode != "quality") {
        std::fprintf(stderr, "usage: subtitle_fit_bench [speed|quality]\n");
        return 2;
    }
    return 0;
}
