#pragma once

#include <QByteArray>
#include <QString>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>

namespace host::speech_activity {

// How the speech of one file is looked for.
struct DetectionOptions {
    // A long file is cut into this many parts, analysed in parallel, each by a decoder and a
    // detector of its own.
    int parts = 2;
    // No part is shorter than this: for a short file the seek and the warm-up are not worth it.
    std::chrono::seconds shortestPart{120};
    // Told the fraction done (0 to 1) every second of sound or so, from the detection's
    // threads, one call at a time.
    std::function<void(double fraction)> progress;
};

// What a detection found: the activity, one byte per 10 ms from the start of the video (1 speech,
// 0 not); or, when `failureCode` is not empty, why there is none (one of the speech activity
// channel's error codes) and what happened.
struct DetectionOutcome {
    QByteArray activity;
    QString failureCode;
    QString failureMessage;
};

// The detection lives in a shared library of its own, loaded at the first analysis: FFmpeg and
// WebRTC bring a hundred libraries with them, and loading those at start would hold up the first
// window. This is its one entry point. It never throws, and stops between two packets once
// `cancelled` is set.
using DetectSpeech = void (*)(const QString& path, const std::atomic_bool& cancelled, const DetectionOptions& options,
                              DetectionOutcome* outcome);
inline constexpr const char* kDetectSpeech = "tessa_detect_speech";
// The most frames of activity a detection of the file at `path` gives, from the length the file
// declares: what a recorded activity of it may hold at most. 0 when the file does not open as a
// media file with sound. Never throws.
using LongestActivity = std::int64_t (*)(const QString& path, const std::atomic_bool& cancelled);
inline constexpr const char* kLongestActivity = "tessa_longest_activity";
inline constexpr const char* kSpeechDetectionLibrary = "libtessa_speech_activity_detection.so";

}  // namespace host::speech_activity
