#pragma once

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/frame.h>
#include <libavutil/rational.h>
}

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "speech_activity_decoder.h"

struct SwrContext;

namespace host::speech_activity {

// `value` in `base` as samples at kSampleRate, kept within ±kLongestSound so that sums of a few
// of them never overflow; none when it is not a time.
std::optional<std::int64_t> samplesOf(std::int64_t value, AVRational base);

// Decoded frames of one stream made 16 kHz mono 16-bit samples, each frame placed by its own
// timestamp: a frame lost or damaged before it does not move it.
class FrameConverter {
public:
    // Samples and the one the first of them plays at, counted from the file's start.
    using Placed = std::function<void(std::int64_t at, const std::int16_t* samples, int count)>;

    // Timestamps are in `timeBase`; the file starts at `fileStart` (in samples).
    FrameConverter(AVRational timeBase, std::int64_t fileStart);
    ~FrameConverter();
    FrameConverter(const FrameConverter&) = delete;
    FrameConverter& operator=(const FrameConverter&) = delete;

    // Where a frame without a timestamp plays when no frame came before it.
    void expect(std::int64_t at) { _next = at; }
    // Converts `frame` and hands `placed` what comes of it. A frame without a timestamp, or one
    // within a millisecond of where the one before ended, follows it. Returns false, handing on
    // nothing, for a frame that cannot be converted (an odd channel layout, no rate): it is
    // skipped, and the next one is placed by its own timestamp.
    bool convert(const AVFrame* frame, const Placed& placed);
    // Hands on what the resampler still holds.
    void flush(const Placed& placed);

private:
    bool makeResampler(const AVFrame* frame, const Placed& placed);
    void hand(std::int64_t at, int count, const Placed& placed);

    const AVRational _timeBase;
    const std::int64_t _fileStart;
    std::int64_t _next = 0;
    struct ResamplerFreer {
        void operator()(SwrContext* context) const;
    };
    std::unique_ptr<SwrContext, ResamplerFreer> _resampler;
    AVChannelLayout _layout{};
    int _rate = 0;
    int _format = -1;
    std::vector<std::int16_t> _converted;
};

}  // namespace host::speech_activity
