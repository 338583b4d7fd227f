#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <span>

namespace align {

// One subtitle cue's time span in the file's own times, in milliseconds.
struct CueSpan {
    std::int64_t startMs;
    std::int64_t endMs;
};

// The correction that makes a subtitle file's cues match a video's speech:
// corrected time = cue time * scale + offsetMs. The offset has the sign of the per-video subtitle
// offset (positive plays the cues later): cues that come 1.24 s late give offsetMs = -1240.
struct SubtitleFit {
    enum class Outcome {
        fitted,          // the correction is worth applying
        alreadyAligned,  // the best fit is scale 1 within kAlignedMs of no offset
        tooFewCues,      // fewer than kMinCues cues with a positive length
        noSpeech,        // speech in fewer than kMinSpeechFraction of the frames
        notConfident,    // no fit stands out clearly enough (confidence < kMinConfidence)
        cancelled,       // the flag was raised before the fit was done
    };
    Outcome outcome;
    std::int64_t offsetMs;  // meaningful for fitted, alreadyAligned and notConfident (the best guess)
    double scale;           // 1, or one of the six frame-rate ratios in kFitScales
    // How far the best correlation peak stands above the best rival: 1 - rival / best, both as
    // normalised correlations, where a rival is any other local peak, at any scale, whose
    // correction differs from the best one by at least kSamePeakMs somewhere in the cues' span.
    // 1 when no rival is positive; 0 when nothing correlates.
    double confidence;
};

inline constexpr int kActivityFrameMs = 10;
inline constexpr std::int64_t kMaxOffsetMs = 90'000;
inline constexpr std::size_t kMinCues = 10;
inline constexpr double kMinSpeechFraction = 0.01;
// Cues against the speech of another lesson (1,900 synthetic pairs, 1 to 60 minutes) never
// reached 0.40 (highest 0.38); true pairs of 3 minutes or more never fell below it (lowest 0.40
// with heavy false speech, 0.44 without). Clips of a minute or two fall below it now and then.
inline constexpr double kMinConfidence = 0.40;
inline constexpr std::int64_t kAlignedMs = 100;
inline constexpr std::int64_t kSamePeakMs = 1'000;

// Scale 1 first, then the frame-rate conversions a subtitle file commonly went through:
// 23.976 to 25 (PAL speed-up), 23.976 to 24, 24 to 25, and the other way round.
inline constexpr double kFitScales[] = {1.0,           25.0 / 23.976, 24.0 / 23.976, 25.0 / 24.0,
                                        23.976 / 25.0, 23.976 / 24.0, 24.0 / 25.0};

// The outcome's name as written above ("fitted", "notConfident", …), for logs and reports.
const char* outcomeName(SubtitleFit::Outcome outcome);

// Finds the scale and offset, within ±kMaxOffsetMs, that best match the cues to the speech
// activity (one byte per 10 ms frame of the video, non-zero = speech). Pure and thread-safe;
// `cancelled` is polled between scales. Takes a fraction of a second for a two-hour video.
SubtitleFit fitSubtitles(std::span<const std::uint8_t> activity, std::span<const CueSpan> cues,
                         const std::atomic_bool* cancelled = nullptr);

}  // namespace align
