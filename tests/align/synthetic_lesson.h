#pragma once

// Synthetic lessons for the subtitle fit: a video's speech activity and a subtitle file for it,
// made from a seed, with the faults real ones have. Shared by the tests and the benchmark.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "align/subtitle_fit.h"

namespace align::synthetic {

struct LessonShape {
    std::uint32_t seed = 1;
    std::int64_t durationMs = 30 * 60'000;
    // The correction the fit should find: file time * scale + offsetMs = video time.
    std::int64_t offsetMs = 0;
    double scale = 1;
};

struct Lesson {
    std::vector<std::uint8_t> activity;  // one byte per 10 ms frame of the video
    std::vector<CueSpan> cues;           // in the subtitle file's times
};

// In video time: lines of 1–4 s with 0.3–3 s between them. Speech starts and ends up to 100 ms
// away from its subtitle, pauses between words, and has some bursts that no subtitle covers
// (a cough, a door, music); one line in twenty has no subtitle, and one subtitle in twenty no
// speech (a sign, a song title).
inline Lesson makeLesson(const LessonShape& shape) {
    std::mt19937 random(shape.seed);
    const auto uniform = [&](double from, double to) {
        return std::uniform_real_distribution<double>(from, to)(random);
    };
    std::vector<std::pair<double, double>> speech;  // video ms
    Lesson lesson;
    double t = uniform(2'000, 20'000);
    const double end = double(shape.durationMs) - 5'000;
    while (t < end) {
        const double lineEnd = t + uniform(1'000, 4'000);
        const double kind = uniform(0, 1);
        if (kind >= 0.05) {  // has a subtitle
            const double fileStart = (t - double(shape.offsetMs)) / shape.scale;
            const double fileEnd = (lineEnd - double(shape.offsetMs)) / shape.scale;
            if (fileStart >= 0) lesson.cues.push_back({std::llround(fileStart), std::llround(fileEnd)});
        }
        if (kind < 0.05 || kind >= 0.10) {  // is spoken
            // Speech starts and ends with a word, as the subtitle does.
            const double speechEnd = lineEnd + uniform(-100, 100);
            for (double word = t + uniform(-100, 100);;) {
                const double wordEnd = word + uniform(300, 900);
                const double next = wordEnd + uniform(80, 250);
                if (next + 100 >= speechEnd) {
                    speech.emplace_back(word, speechEnd);
                    break;
                }
                speech.emplace_back(word, wordEnd);
                word = next;
            }
        }
        const double gap = uniform(300, 3'000);
        if (uniform(0, 1) < 0.25 && gap > 600) {
            const double burst = lineEnd + uniform(200, gap - 400);
            speech.emplace_back(burst, burst + uniform(100, std::min(500.0, gap - (burst - lineEnd) - 100)));
        }
        t = lineEnd + gap;
    }
    lesson.activity.assign(static_cast<std::size_t>(shape.durationMs / kActivityFrameMs), 0);
    for (const auto& [from, to] : speech) {
        // A frame is speech when its middle is.
        const auto first = static_cast<std::int64_t>(std::ceil((from - 5) / kActivityFrameMs));
        const auto last = static_cast<std::int64_t>(std::ceil((to - 5) / kActivityFrameMs));
        for (auto frame = std::max<std::int64_t>(first, 0);
             frame < std::min<std::int64_t>(last, std::int64_t(lesson.activity.size())); ++frame)
            lesson.activity[std::size_t(frame)] = 1;
    }
    return lesson;
}

}  // namespace align::synthetic
