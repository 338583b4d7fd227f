/*
 * Cuts a file into spans of 10 ms frames, runs a decoder and a detector over each span in
 * parallel, and joins the results in file order. The calling thread opens the file to learn its
 * length, then analyses the first span with that same decoder while helper threads take the
 * others. Threads share the progress counter and the cancel flag; each writes only its own part,
 * which is read after the join. Two exported functions wrap this and turn failures into an outcome
 * or a 0.
 */
#include "speech_activity_parts.h"

#include <tessa/channels/speech_activity.h>

#include <algorithm>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

#include "speech_activity_decoder.h"
#include "speech_activity_detector.h"
#include "speech_activity_failure.h"

namespace errors = tessa::channels::speech_activity::error;

namespace host::speech_activity {

namespace {

constexpr std::int64_t kFrameSamples = VoiceDetector::kFrameSamples;
constexpr std::int64_t kFramesPerSecond = kSampleRate / kFrameSamples;
// A part after the first starts listening this long before its span, so that its detector has
// learnt the sound around it by the time its decisions count; those of the warm-up are dropped.
constexpr std::int64_t kWarmUpFrames = 3 * kFramesPerSecond;

// The fraction done, summed over the parts.
class Progress {
public:
    // `report` is kept by reference, so the caller's options must outlive this object.
    Progress(std::int64_t total, const std::function<void(double)>& report) : _total(total), _report(report) {}

    // The unlocked check keeps most calls off the mutex; the one under it stops a thread that
    // waited while another reported, so fractions never go backwards. A report at 16160 samples
    // sets the next for 32160. Warm-up samples count too and can push the sum past the total,
    // hence the cap at 1.
    void advance(std::int64_t samples) {
        const std::int64_t done = _done.fetch_add(samples, std::memory_order_relaxed) + samples;
        if (!_report || _total <= 0 || done < _nextReport.load(std::memory_order_relaxed)) return;
        const std::lock_guard lock(_mutex);
        if (done < _nextReport.load(std::memory_order_relaxed)) return;
        _nextReport.store(done + kSampleRate, std::memory_order_relaxed);
        _report(std::min(1.0, double(done) / double(_total)));
    }

private:
    const std::int64_t _total;
    const std::function<void(double)>& _report;
    std::atomic<std::int64_t> _done = 0;
    std::atomic<std::int64_t> _nextReport = kSampleRate;
    std::mutex _mutex;
};

// Frames [firstFrame, endFrame) of the file; endFrame < 0 for the rest of it.
struct Part {
    std::int64_t firstFrame = 0;
    // The last part stays open-ended, so sound beyond the declared length is still analysed.
    std::int64_t endFrame = -1;
    QByteArray activity;
    std::exception_ptr failure;
};

void analysePart(AudioDecoder& decoder, Part& part, Progress& progress) {
    VoiceDetector detector;
    // The first part starts at frame 0 and so has no warm-up. For frames 15000 to 30000 it is 300:
    // decoding runs from sample 14700 * 160 = 2,352,000 to 4,800,000, and 300 of the 15300 bytes
    // are dropped.
    const std::int64_t warmUp = std::min(kWarmUpFrames, part.firstFrame);
    const std::int64_t from = (part.firstFrame - warmUp) * kFrameSamples;
    const std::int64_t to = part.endFrame < 0 ? -1 : part.endFrame * kFrameSamples;
    QByteArray activity;
    if (part.endFrame >= 0) activity.reserve(part.endFrame - part.firstFrame + warmUp);
    decoder.decode(from, to, [&](const std::int16_t* samples, int count) {
        detector.push(samples, count, activity);
        progress.advance(count);
    });
    detector.finish(activity);
    // Empty when the sound ended within the warm-up.
    part.activity = activity.size() > warmUp ? activity.sliced(warmUp) : QByteArray();
    // A sound that ends before the span does (its declared length was too long): silence.
    if (part.endFrame >= 0) part.activity.resize(part.endFrame - part.firstFrame, '\0');
}

}  // namespace

std::int64_t longestActivity(const QString& path, const std::atomic_bool& cancelled) {
    const AudioDecoder decoder(path, cancelled);
    // The last part's detector completes its partial frame.
    return (decoder.longestSpan() + kFrameSamples - 1) / kFrameSamples;
}

QByteArray detectSpeech(const QString& path, const std::atomic_bool& cancelled, const DetectionOptions& options) {
    AudioDecoder first(path, cancelled);
    const std::int64_t length = first.declaredLength();
    const std::int64_t frames = length / kFrameSamples;
    const std::int64_t shortest = std::max<std::int64_t>(1, options.shortestPart.count() * kFramesPerSecond);
    // With the defaults, ten minutes give 60000 / 12000 = 5, capped to 2 parts; three minutes give
    // 1. An undeclared length gives 0 frames, raised to one part that reads to the end.
    const int count = int(std::clamp<std::int64_t>(frames / shortest, 1, std::max(1, options.parts)));
    std::vector<Part> parts(count);
    for (int k = 0; k < count; ++k) {
        // One part's end is the same expression as the next one's start, so rounding leaves no gap
        // or overlap.
        parts[k].firstFrame = frames * k / count;
        parts[k].endFrame = k + 1 < count ? frames * (k + 1) / count : -1;
    }

    Progress progress(length, options.progress);
    std::vector<std::jthread> helpers;
    for (int k = 1; k < count; ++k)
        helpers.emplace_back([&path, &cancelled, &progress, &part = parts[k]] {
            // An exception leaving a thread's function would terminate the process, so it is
            // stored for the calling thread to rethrow.
            try {
                AudioDecoder decoder(path, cancelled);
                analysePart(decoder, part, progress);
            } catch (...) {
                part.failure = std::current_exception();
            }
        });
    try {
        analysePart(first, parts[0], progress);
    } catch (...) {
        parts[0].failure = std::current_exception();
    }
    // Parts may be read only once their threads have ended.
    for (std::jthread& helper : helpers) helper.join();

    // Checked before the parts' own failures, so a cancelled run reports cancellation, even if
    // every part had finished.
    if (cancelled.load())
        throw Failure(errors::kCancelled, QStringLiteral("the analysis of %1 was cancelled").arg(path));
    // When several parts failed, the earliest in the file decides the error.
    for (const Part& part : parts)
        if (part.failure) std::rethrow_exception(part.failure);
    QByteArray activity = std::move(parts[0].activity);
    // Each part but the last holds exactly its span's number of bytes, so byte n of the sum stays
    // frame n of the file.
    for (int k = 1; k < count; ++k) activity += parts[k].activity;
    return activity;
}

}  // namespace host::speech_activity

extern "C" Q_DECL_EXPORT void tessa_detect_speech(const QString& path, const std::atomic_bool& cancelled,
                                                  const host::speech_activity::DetectionOptions& options,
                                                  host::speech_activity::DetectionOutcome* outcome) {
    using host::speech_activity::Failure;
    try {
        // Assigned only on success; a failure leaves `activity` as the caller passed it.
        outcome->activity = host::speech_activity::detectSpeech(path, cancelled, options);
    } catch (const Failure& failure) {
        outcome->failureCode = failure.code();
        outcome->failureMessage = failure.message();
    } catch (const std::exception& error) {
        outcome->failureCode = errors::kUnreadable;
        outcome->failureMessage = QStringLiteral("%1: %2").arg(path, QString::fromLocal8Bit(error.what()));
    }
}

extern "C" Q_DECL_EXPORT std::int64_t tessa_longest_activity(const QString& path, const std::atomic_bool& cancelled) {
    try {
        return host::speech_activity::longestActivity(path, cancelled);
    } catch (...) {
        // Cancellation ends up here as well, so 0 does not by itself mean the file has no sound.
        return 0;
    }
}
