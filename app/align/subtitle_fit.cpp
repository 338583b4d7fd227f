#include "align/subtitle_fit.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <vector>

#include "align/activity_correlation.h"

namespace align {

namespace {

constexpr std::size_t kMaxLag = kMaxOffsetMs / kActivityFrameMs;
constexpr std::size_t kScaleCount = std::size(kFitScales);

// A signal that is zero outside [begin, end), with its Euclidean norm.
struct Signal {
    std::vector<float> values;
    double norm = 0;
};

// Subtracts the mean over [begin, end) and measures the norm there. Silence then counts against
// speech and for silence, and a signal's length adds nothing by itself.
void centre(Signal& signal, std::size_t begin, std::size_t end) {
    if (begin >= end) return;
    double sum = 0;
    for (std::size_t i = begin; i < end; ++i) sum += signal.values[i];
    const double mean = sum / static_cast<double>(end - begin);
    double squares = 0;
    for (std::size_t i = begin; i < end; ++i) {
        signal.values[i] = static_cast<float>(signal.values[i] - mean);
        squares += double(signal.values[i]) * signal.values[i];
    }
    signal.norm = std::sqrt(squares);
}

Signal speechSignal(std::span<const std::uint8_t> activity) {
    Signal speech;
    speech.values.resize(activity.size());
    std::transform(activity.begin(), activity.end(), speech.values.begin(),
                   [](std::uint8_t frame) { return frame ? 1.0f : 0.0f; });
    centre(speech, 0, activity.size());
    return speech;
}

// The cues' spans after scaling, sorted and with overlaps merged, in frames (fractional).
std::vector<std::pair<double, double>> scaledSpans(std::span<const CueSpan> cues, double scale) {
    std::vector<std::pair<double, double>> spans;
    spans.reserve(cues.size());
    for (const CueSpan& cue : cues)
        if (cue.endMs > cue.startMs)
            spans.emplace_back(double(cue.startMs) * scale / kActivityFrameMs,
                               double(cue.endMs) * scale / kActivityFrameMs);
    std::sort(spans.begin(), spans.end());
    std::vector<std::pair<double, double>> merged;
    for (const auto& span : spans) {
        if (!merged.empty() && span.first <= merged.back().second)
            merged.back().second = std::max(merged.back().second, span.second);
        else
            merged.push_back(span);
    }
    return merged;
}

// Each frame holds the share of its 10 ms that a cue covers, so the cue edges keep their
// precision below a frame; it is centred over the cues' own span, from the first cue's start to
// the last one's end: before and after it the file says nothing about speech.
Signal cueSignal(std::span<const CueSpan> cues, double scale, std::size_t length) {
    Signal signal;
    signal.values.assign(length, 0.0f);
    const auto spans = scaledSpans(cues, scale);
    if (spans.empty()) return signal;
    const auto frameAt = [&](double position) {
        return static_cast<std::size_t>(std::clamp(position, 0.0, static_cast<double>(length)));
    };
    for (const auto& [start, end] : spans) {
        const double from = std::max(start, 0.0), to = std::min(end, static_cast<double>(length));
        for (std::size_t frame = frameAt(std::floor(from)); frame < length && double(frame) < to; ++frame) {
            const double covered = std::min(to, frame + 1.0) - std::max(from, double(frame));
            signal.values[frame] += static_cast<float>(std::max(covered, 0.0));
        }
    }
    centre(signal, frameAt(std::floor(spans.front().first)), frameAt(std::ceil(spans.back().second)));
    return signal;
}

// The normalised correlation of the speech with the cues at one scale, by lag index
// (lag = index − kMaxLag frames): Pearson's coefficient where the two fully overlap.
struct ScaleCorrelation {
    double scale = 1;
    std::vector<float> values;
};

bool isPeak(const std::vector<float>& values, std::size_t i) {
    return i > 0 && i + 1 < values.size() && values[i] > values[i - 1] && values[i] >= values[i + 1];
}

std::int64_t lagOffsetMs(std::size_t index) {
    return (static_cast<std::int64_t>(index) - static_cast<std::int64_t>(kMaxLag)) * kActivityFrameMs;
}

struct Peak {
    std::size_t scaleIndex;
    std::size_t lagIndex;
    float value;
};

std::optional<Peak> bestPeak(const std::vector<ScaleCorrelation>& correlations) {
    std::optional<Peak> best;
    for (std::size_t s = 0; s < correlations.size(); ++s) {
        const auto& values = correlations[s].values;
        for (std::size_t i = 1; i + 1 < values.size(); ++i)
            if (isPeak(values, i) && (!best || values[i] > best->value)) best = Peak{s, i, values[i]};
    }
    return best;
}

// The highest peak whose correction differs from the best one's by kSamePeakMs or more at the
// first cue's start or the last one's end (a correction is linear in between). At the best
// scale that leaves out the best lag ±1 s; at a nearby scale over a short file, the lags that
// give practically the same correction.
float rivalValue(const std::vector<ScaleCorrelation>& correlations, const Peak& best, double firstMs, double lastMs) {
    const double bestScale = correlations[best.scaleIndex].scale;
    const double bestOffset = double(lagOffsetMs(best.lagIndex));
    float rival = 0;
    for (const auto& correlation : correlations) {
        const double atFirst = bestOffset + (bestScale - correlation.scale) * firstMs;
        const double atLast = bestOffset + (bestScale - correlation.scale) * lastMs;
        const double sameFrom = std::max(atFirst, atLast) - kSamePeakMs;
        const double sameTo = std::min(atFirst, atLast) + kSamePeakMs;
        const auto& values = correlation.values;
        for (std::size_t i = 1; i + 1 < values.size(); ++i) {
            const double offset = double(lagOffsetMs(i));
            if (offset > sameFrom && offset < sameTo) continue;
            if (isPeak(values, i)) rival = std::max(rival, values[i]);
        }
    }
    return rival;
}

// The peak's position below a frame, from the parabola through it and its two neighbours.
double refinedLag(const std::vector<float>& values, std::size_t i) {
    const double before = values[i - 1], at = values[i], after = values[i + 1];
    const double curvature = before - 2 * at + after;
    if (curvature >= 0) return double(i);
    return double(i) + std::clamp(0.5 * (before - after) / curvature, -0.5, 0.5);
}

bool isCancelled(const std::atomic_bool* cancelled) {
    return cancelled && cancelled->load(std::memory_order_relaxed);
}

}  // namespace

const char* outcomeName(SubtitleFit::Outcome outcome) {
    switch (outcome) {
        case SubtitleFit::Outcome::fitted:
            return "fitted";
        case SubtitleFit::Outcome::alreadyAligned:
            return "alreadyAligned";
        case SubtitleFit::Outcome::tooFewCues:
            return "tooFewCues";
        case SubtitleFit::Outcome::noSpeech:
            return "noSpeech";
        case SubtitleFit::Outcome::notConfident:
            return "notConfident";
        case SubtitleFit::Outcome::cancelled:
            return "cancelled";
    }
    return "?";
}

SubtitleFit fitSubtitles(std::span<const std::uint8_t> activity, std::span<const CueSpan> cues,
                         const std::atomic_bool* cancelled) {
    SubtitleFit fit{SubtitleFit::Outcome::notConfident, 0, 1.0, 0.0};

    // 1. Refuse what cannot be fitted.
    double firstMs = 0, lastMs = 0;
    std::size_t cueCount = 0;
    for (const CueSpan& cue : cues) {
        if (cue.endMs <= cue.startMs) continue;
        firstMs = cueCount ? std::min(firstMs, double(cue.startMs)) : double(cue.startMs);
        lastMs = cueCount ? std::max(lastMs, double(cue.endMs)) : double(cue.endMs);
        ++cueCount;
    }
    if (cueCount < kMinCues) {
        fit.outcome = SubtitleFit::Outcome::tooFewCues;
        return fit;
    }
    const auto speechFrames = std::count_if(activity.begin(), activity.end(), [](std::uint8_t f) { return f != 0; });
    if (activity.empty() || double(speechFrames) < kMinSpeechFraction * double(activity.size())) {
        fit.outcome = SubtitleFit::Outcome::noSpeech;
        return fit;
    }

    // 2. Correlate the speech with the cues at every scale.
    const Signal speech = speechSignal(activity);
    if (speech.norm == 0) return fit;  // speech in every frame: nothing to line the cues up with
    ActivityCorrelation correlation(speech.values, kMaxLag);
    std::vector<ScaleCorrelation> correlations;
    correlations.reserve(kScaleCount);
    for (const double scale : kFitScales) {
        if (isCancelled(cancelled)) {
            fit.outcome = SubtitleFit::Outcome::cancelled;
            return fit;
        }
        const Signal cue = cueSignal(cues, scale, correlation.maxSignalLength());
        ScaleCorrelation& scaled = correlations.emplace_back();
        scaled.scale = scale;
        scaled.values.resize(2 * kMaxLag + 1);
        if (cue.norm == 0) continue;  // no cue within reach at this scale, or no gap between them
        correlation.correlate(cue.values, scaled.values);
        const float norm = static_cast<float>(1.0 / (speech.norm * cue.norm));
        for (float& value : scaled.values) value *= norm;
    }
    if (isCancelled(cancelled)) {
        fit.outcome = SubtitleFit::Outcome::cancelled;
        return fit;
    }

    // 3. The best peak over all scales and lags, and how far it stands above its best rival.
    auto best = bestPeak(correlations);
    if (!best || best->value <= 0) return fit;
    // A scale whose drift over the whole span of the cues stays within kAlignedMs cannot be told
    // from no scale at all (a short lesson at 24/23.976): the plain offset is the answer then.
    if (best->scaleIndex != 0 &&
        std::abs(correlations[best->scaleIndex].scale - 1.0) * (lastMs - firstMs) <= kAlignedMs) {
        std::optional<Peak> plain;
        const auto& values = correlations[0].values;
        for (std::size_t i = 1; i + 1 < values.size(); ++i)
            if (isPeak(values, i) && (!plain || values[i] > plain->value)) plain = Peak{0, i, values[i]};
        if (plain && plain->value > 0) best = plain;
    }
    const auto& values = correlations[best->scaleIndex].values;
    fit.scale = correlations[best->scaleIndex].scale;
    fit.offsetMs = std::llround((refinedLag(values, best->lagIndex) - double(kMaxLag)) * kActivityFrameMs);
    fit.confidence = 1.0 - double(rivalValue(correlations, *best, firstMs, lastMs)) / best->value;

    // 4. The outcome.
    if (fit.confidence < kMinConfidence)
        fit.outcome = SubtitleFit::Outcome::notConfident;
    else if (best->scaleIndex == 0 && std::abs(fit.offsetMs) <= kAlignedMs)
        fit.outcome = SubtitleFit::Outcome::alreadyAligned;
    else
        fit.outcome = SubtitleFit::Outcome::fitted;
    return fit;
}

}  // namespace align
