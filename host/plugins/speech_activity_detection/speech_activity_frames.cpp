/*
 * Turns decoded frames into 16 kHz mono samples and gives each batch a position counted from the
 * file's start. A frame goes through a resampler built for its layout, rate and format, and the
 * result is placed either by the frame's timestamp or right behind the batch before it. `_next`,
 * the position after the last batch, ties the steps together: converting, flushing and rebuilding
 * the resampler read it or move it on. Samples still held in the resampler come out only at a
 * flush.
 */
#include "speech_activity_frames.h"

extern "C" {
#include <libavutil/mathematics.h>
#include <libswresample/swresample.h>
}

#include <algorithm>
#include <cstdlib>

namespace host::speech_activity {

namespace {

constexpr AVRational kSampleTime{1, kSampleRate};
// Timestamps are rounded to their time base, and a resampler's delay to a sample: a frame this
// close to where the one before ended follows it, rather than leaving a sample out or twice.
constexpr std::int64_t kJitter = kSampleRate / 1000;

}  // namespace

std::optional<std::int64_t> samplesOf(std::int64_t value, AVRational base) {
    if (value == AV_NOPTS_VALUE || base.num <= 0 || base.den <= 0) return std::nullopt;
    const std::int64_t samples = av_rescale_q(value, base, kSampleTime);  // INT64_MIN when out of range
    // Out of range saturates by sign: a huge positive time becomes kLongestSound, 48 * 3600 *
    // 16000 = 2,764,800,000 samples.
    if (samples == INT64_MIN) return value < 0 ? -kLongestSound : kLongestSound;
    return std::clamp(samples, -kLongestSound, kLongestSound);
}

void FrameConverter::ResamplerFreer::operator()(SwrContext* context) const {
    swr_free(&context);
}

FrameConverter::FrameConverter(AVRational timeBase, std::int64_t fileStart)
    : _timeBase(timeBase), _fileStart(std::clamp(fileStart, -kLongestSound, kLongestSound)) {}

FrameConverter::~FrameConverter() {
    av_channel_layout_uninit(&_layout);
}

// Sets the new resampler up completely before touching the old one, so a failure leaves the
// members as they were.
bool FrameConverter::makeResampler(const AVFrame* frame, const Placed& placed) {
    AVChannelLayout input{};
    if (frame->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC)
        av_channel_layout_default(&input, frame->ch_layout.nb_channels);
    else if (av_channel_layout_copy(&input, &frame->ch_layout) < 0)
        return false;
    AVChannelLayout mono = AV_CHANNEL_LAYOUT_MONO;
    SwrContext* made = nullptr;
    int error = swr_alloc_set_opts2(&made, &mono, AV_SAMPLE_FMT_S16, kSampleRate, &input, AVSampleFormat(frame->format),
                                    frame->sample_rate, 0, nullptr);
    if (error >= 0) error = swr_init(made);
    if (error < 0) {
        swr_free(&made);
        av_channel_layout_uninit(&input);
        return false;
    }
    // The old resampler hands on its tail at `_next` first; once replaced, those samples would be
    // lost.
    flush(placed);
    _resampler.reset(made);
    av_channel_layout_uninit(&_layout);
    // `_layout` takes over what `input` owns, so `input` is not uninitialised on this path.
    _layout = input;
    _rate = frame->sample_rate;
    _format = frame->format;
    return true;
}

bool FrameConverter::convert(const AVFrame* frame, const Placed& placed) {
    if (frame->nb_samples <= 0 || frame->sample_rate <= 0 || frame->ch_layout.nb_channels <= 0 || !frame->extended_data)
        return false;
    // A stream may change its format midway.
    if (!_resampler || frame->sample_rate != _rate || frame->format != _format ||
        frame->ch_layout.nb_channels != _layout.nb_channels ||
        (frame->ch_layout.order != AV_CHANNEL_ORDER_UNSPEC && av_channel_layout_compare(&frame->ch_layout, &_layout)))
        if (!makeResampler(frame, placed)) return false;

    // Read after makeResampler, whose flush may have moved `_next` on.
    std::int64_t at = _next;
    if (const std::optional<std::int64_t> pts = samplesOf(frame->best_effort_timestamp, _timeBase)) {
        // What comes out first is what the resampler still holds of the frames before.
        const std::int64_t stamped = *pts - _fileStart - swr_get_delay(_resampler.get(), kSampleRate);
        // The tolerance is 16 samples: with `_next` at 32000, a batch stamped 32016 still goes to
        // 32000, while one stamped 32017 goes to 32017.
        if (std::abs(stamped - _next) > kJitter) at = stamped;
    }
    const int capacity = swr_get_out_samples(_resampler.get(), frame->nb_samples);
    if (capacity <= 0) return capacity == 0;
    if (_converted.size() < std::size_t(capacity)) _converted.resize(capacity);
    auto* out = reinterpret_cast<std::uint8_t*>(_converted.data());
    const int count = swr_convert(_resampler.get(), &out, capacity,
                                  const_cast<const std::uint8_t**>(frame->extended_data), frame->nb_samples);
    if (count < 0) return false;
    hand(at, count, placed);
    return true;
}

void FrameConverter::flush(const Placed& placed) {
    if (!_resampler) return;
    const int capacity = swr_get_out_samples(_resampler.get(), 0);
    if (capacity <= 0) return;
    if (_converted.size() < std::size_t(capacity)) _converted.resize(capacity);
    auto* out = reinterpret_cast<std::uint8_t*>(_converted.data());
    // Null input makes the resampler drain what it has buffered.
    const int count = swr_convert(_resampler.get(), &out, capacity, nullptr, 0);
    if (count > 0) hand(_next, count, placed);
}

void FrameConverter::hand(std::int64_t at, int count, const Placed& placed) {
    // Set even when `count` is 0: a frame the resampler swallowed whole still fixes where its
    // samples will begin.
    _next = at + count;
    if (count > 0) placed(at, _converted.data(), count);
}

}  // namespace host::speech_activity
