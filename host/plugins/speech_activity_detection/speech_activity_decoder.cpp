#include "speech_activity_decoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
}

#include <tessa/channels/speech_activity.h>

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <array>
#include <new>
#include <optional>
#include <vector>

#include "speech_activity_failure.h"

namespace errors = tessa::channels::speech_activity::error;

namespace host::speech_activity {

namespace {

constexpr AVRational kSampleTime{1, kSampleRate};

struct FormatCloser {
    void operator()(AVFormatContext* context) const { avformat_close_input(&context); }
};
struct CodecFreer {
    void operator()(AVCodecContext* context) const { avcodec_free_context(&context); }
};
struct ResamplerFreer {
    void operator()(SwrContext* context) const { swr_free(&context); }
};
struct PacketFreer {
    void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};
struct FrameFreer {
    void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};

QString describe(int error) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(error, text, sizeof text);
    return QString::fromUtf8(text);
}

// FFmpeg asks this during work that may block (opening, probing, reading); 1 stops that work.
int interrupted(void* cancelled) {
    return static_cast<const std::atomic_bool*>(cancelled)->load(std::memory_order_relaxed) ? 1 : 0;
}

}  // namespace

struct AudioDecoder::State {
    State(const QString& path, const std::atomic_bool& cancelled) : path(path), cancelled(cancelled) {}
    ~State() { av_channel_layout_uninit(&resamplerLayout); }

    void checkCancelled() const {
        if (cancelled.load(std::memory_order_relaxed))
            throw Failure(errors::kCancelled, QStringLiteral("the analysis of %1 was cancelled").arg(path));
    }
    Failure unreadable(const QString& why) const {
        return Failure(errors::kUnreadable, QStringLiteral("%1: %2").arg(path, why));
    }

    void open();
    void seekBefore(std::int64_t sample);
    // Converts one decoded frame for `deliver`; makes the resampler again when the frame's
    // format differs from the one before (a stream may change it midway).
    void convert(const AVFrame* frame);
    void flushResampler();
    void makeResampler(const AVFrame* frame);

    QString path;
    const std::atomic_bool& cancelled;
    std::unique_ptr<AVFormatContext, FormatCloser> format;
    std::unique_ptr<AVCodecContext, CodecFreer> codec;
    std::unique_ptr<SwrContext, ResamplerFreer> resampler;
    AVChannelLayout resamplerLayout{};
    int resamplerRate = 0;
    int resamplerFormat = -1;
    AVStream* stream = nullptr;
    std::int64_t fileStart = 0;  // the file's start time, in AV_TIME_BASE units
    std::vector<std::int16_t> converted;
    std::function<void(const std::int16_t*, int)> deliver;
};

AudioDecoder::AudioDecoder(const QString& path, const std::atomic_bool& cancelled)
    : _state(std::make_unique<State>(path, cancelled)) {
    _state->open();
}

AudioDecoder::~AudioDecoder() = default;

void AudioDecoder::State::open() {
    const QFileInfo file(path);
    if (!file.exists()) throw unreadable(QStringLiteral("no such file"));
    if (!file.isFile()) throw unreadable(QStringLiteral("not a file"));
    AVFormatContext* opening = avformat_alloc_context();
    if (!opening) throw std::bad_alloc();
    opening->interrupt_callback = {&interrupted, const_cast<std::atomic_bool*>(&cancelled)};
    // "file:" keeps a name with a colon in it from being taken for a protocol.
    const QByteArray url = "file:" + QFile::encodeName(file.absoluteFilePath());
    int error = avformat_open_input(&opening, url.constData(), nullptr, nullptr);  // frees `opening` on failure
    if (error < 0) {
        checkCancelled();
        throw unreadable(QStringLiteral("not a media file (%1)").arg(describe(error)));
    }
    format.reset(opening);
    error = avformat_find_stream_info(format.get(), nullptr);
    checkCancelled();
    if (error < 0) throw unreadable(QStringLiteral("not a media file (%1)").arg(describe(error)));

    const AVCodec* decoder = nullptr;
    const int index = av_find_best_stream(format.get(), AVMEDIA_TYPE_AUDIO, -1, -1, &decoder, 0);
    if (index == AVERROR_STREAM_NOT_FOUND) throw Failure(errors::kNoAudio, QStringLiteral("%1: no sound").arg(path));
    if (index < 0 || !decoder) throw unreadable(QStringLiteral("no decoder for its sound"));
    stream = format->streams[index];
    for (unsigned i = 0; i < format->nb_streams; ++i)
        if (int(i) != index) format->streams[i]->discard = AVDISCARD_ALL;
    fileStart = format->start_time != AV_NOPTS_VALUE ? format->start_time : 0;

    codec.reset(avcodec_alloc_context3(decoder));
    if (!codec) throw std::bad_alloc();
    error = avcodec_parameters_to_context(codec.get(), stream->codecpar);
    codec->pkt_timebase = stream->time_base;
    // Parts of a file are decoded in parallel by decoders of their own: one thread each.
    codec->thread_count = 1;
    if (error >= 0) error = avcodec_open2(codec.get(), decoder, nullptr);
    if (error < 0) throw unreadable(QStringLiteral("its sound cannot be decoded (%1)").arg(describe(error)));
}

namespace {

// `value` in `base` as samples, kept within what the analysis ever reaches so that sums of a few
// stay far from overflowing; none when it is not a time.
std::optional<std::int64_t> samplesOf(std::int64_t value, AVRational base) {
    if (value == AV_NOPTS_VALUE || base.num <= 0 || base.den <= 0) return std::nullopt;
    const std::int64_t samples = av_rescale_q(value, base, kSampleTime);  // INT64_MIN when out of range
    if (samples == INT64_MIN) return value < 0 ? -kLongestSound : kLongestSound;
    return std::clamp(samples, -kLongestSound, kLongestSound);
}

}  // namespace

std::int64_t AudioDecoder::declaredLength() const {
    const State& s = *_state;
    const std::int64_t fileStart = samplesOf(s.fileStart, AV_TIME_BASE_Q).value_or(0);
    std::int64_t length = 0;
    const std::optional<std::int64_t> streamLength = samplesOf(s.stream->duration, s.stream->time_base);
    if (streamLength && *streamLength > 0) {
        const std::int64_t streamStart = samplesOf(s.stream->start_time, s.stream->time_base).value_or(fileStart);
        length = std::min(kLongestSound, std::max<std::int64_t>(0, streamStart - fileStart) + *streamLength);
    } else if (const std::optional<std::int64_t> fileLength = samplesOf(s.format->duration, AV_TIME_BASE_Q);
               fileLength && *fileLength > 0) {
        length = *fileLength;
    }
    // The file lasts as long as its longest stream, wherever it says a stream begins: sound said
    // to begin years after a picture of seconds is not years of silence to listen to.
    std::int64_t longestStream = 0;
    for (unsigned i = 0; i < s.format->nb_streams; ++i) {
        const AVStream* stream = s.format->streams[i];
        longestStream = std::max(longestStream, samplesOf(stream->duration, stream->time_base).value_or(0));
    }
    return longestStream > 0 ? std::min(length, longestStream) : length;
}

std::int64_t AudioDecoder::longestSpan() const {
    const std::int64_t declared = declaredLength();
    if (declared <= 0) return kLongestSound;
    // A length may be estimated from the bit rate (an MP3 without an index), and be short.
    return std::min(kLongestSound, declared + declared / 2 + 60 * std::int64_t(kSampleRate));
}

void AudioDecoder::State::seekBefore(std::int64_t sample) {
    const std::int64_t target =
        av_rescale_q(sample + samplesOf(fileStart, AV_TIME_BASE_Q).value_or(0), kSampleTime, stream->time_base);
    // A file that cannot seek is read from its start, and what comes before `sample` is dropped.
    if (av_seek_frame(format.get(), stream->index, target, AVSEEK_FLAG_BACKWARD) < 0) return;
    avcodec_flush_buffers(codec.get());
}

void AudioDecoder::State::makeResampler(const AVFrame* frame) {
    AVChannelLayout input{};
    if (frame->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC)
        av_channel_layout_default(&input, frame->ch_layout.nb_channels);
    else if (av_channel_layout_copy(&input, &frame->ch_layout) < 0)
        throw std::bad_alloc();
    AVChannelLayout mono = AV_CHANNEL_LAYOUT_MONO;
    SwrContext* made = nullptr;
    int error = swr_alloc_set_opts2(&made, &mono, AV_SAMPLE_FMT_S16, kSampleRate, &input, AVSampleFormat(frame->format),
                                    frame->sample_rate, 0, nullptr);
    if (error >= 0) error = swr_init(made);
    if (error < 0) {
        swr_free(&made);
        av_channel_layout_uninit(&input);
        throw unreadable(QStringLiteral("its sound cannot be converted (%1)").arg(describe(error)));
    }
    flushResampler();
    resampler.reset(made);
    av_channel_layout_uninit(&resamplerLayout);
    resamplerLayout = input;
    resamplerRate = frame->sample_rate;
    resamplerFormat = frame->format;
}

void AudioDecoder::State::convert(const AVFrame* frame) {
    if (!resampler || frame->sample_rate != resamplerRate || frame->format != resamplerFormat ||
        (frame->ch_layout.order != AV_CHANNEL_ORDER_UNSPEC &&
         av_channel_layout_compare(&frame->ch_layout, &resamplerLayout) != 0) ||
        frame->ch_layout.nb_channels != resamplerLayout.nb_channels)
        makeResampler(frame);
    const int capacity = swr_get_out_samples(resampler.get(), frame->nb_samples);
    if (capacity <= 0) return;
    if (converted.size() < std::size_t(capacity)) converted.resize(capacity);
    auto* out = reinterpret_cast<std::uint8_t*>(converted.data());
    const int count = swr_convert(resampler.get(), &out, capacity,
                                  const_cast<const std::uint8_t**>(frame->extended_data), frame->nb_samples);
    if (count < 0) throw unreadable(QStringLiteral("its sound cannot be converted (%1)").arg(describe(count)));
    deliver(converted.data(), count);
}

void AudioDecoder::State::flushResampler() {
    if (!resampler) return;
    const int capacity = swr_get_out_samples(resampler.get(), 0);
    if (capacity <= 0) return;
    if (converted.size() < std::size_t(capacity)) converted.resize(capacity);
    auto* out = reinterpret_cast<std::uint8_t*>(converted.data());
    const int count = swr_convert(resampler.get(), &out, capacity, nullptr, 0);
    if (count > 0) deliver(converted.data(), count);
}

std::int64_t AudioDecoder::decode(std::int64_t from, std::int64_t to, const Consumer& consume) {
    State& s = *_state;
    const std::int64_t declared = declaredLength();
    from = std::max<std::int64_t>(0, from);
    to = to < 0 ? longestSpan() : std::min(to, longestSpan());
    if (to <= from) return 0;
    // Silence is filled in no further than the file lasts.
    const std::int64_t fillEnd = declared > 0 ? std::min(declared, to) : to;
    if (from > 0) s.seekBefore(from);

    // The sample the next converted one plays at, known from the first decoded frame.
    std::int64_t position = 0;
    bool anchored = false;
    std::int64_t handed = 0;
    bool reachedEnd = false;
    static const std::array<std::int16_t, 4096> silence{};
    const auto handOn = [&](const std::int16_t* samples, std::int64_t count) {
        count = std::min(count, to - (from + handed));
        if (count <= 0) return;
        consume(samples, int(count));
        handed += count;
        reachedEnd = from + handed >= to;
    };
    s.deliver = [&](const std::int16_t* samples, int count) {
        const std::int64_t at = position;
        position += count;
        // Sound that would begin past the end of the file is not sound of the file.
        if (at > from + handed && at > fillEnd) return;
        // Silence up to where the sound begins.
        for (std::int64_t gap = at - (from + handed); gap > 0 && !reachedEnd; gap = at - (from + handed)) {
            s.checkCancelled();
            handOn(silence.data(), std::min<std::int64_t>(gap, std::int64_t(silence.size())));
        }
        const std::int64_t skip = std::clamp<std::int64_t>(from + handed - at, 0, count);
        if (!reachedEnd) handOn(samples + skip, count - skip);
    };
    // `deliver` sees this call's locals: it must not outlive them, however the call ends.
    const struct Forget {
        State& state;
        ~Forget() { state.deliver = nullptr; }
    } forget{s};

    const std::unique_ptr<AVPacket, PacketFreer> packet(av_packet_alloc());
    const std::unique_ptr<AVFrame, FrameFreer> frame(av_frame_alloc());
    if (!packet || !frame) throw std::bad_alloc();
    bool decodedAny = false;
    int damagedPackets = 0;
    const auto receiveFrames = [&] {
        for (;;) {
            const int error = avcodec_receive_frame(s.codec.get(), frame.get());
            if (error == AVERROR(EAGAIN) || error == AVERROR_EOF) return;
            if (error < 0) {
                ++damagedPackets;
                return;
            }
            decodedAny = true;
            if (!anchored) {
                anchored = true;
                const std::optional<std::int64_t> pts = samplesOf(frame->best_effort_timestamp, s.stream->time_base);
                position = pts ? *pts - samplesOf(s.fileStart, AV_TIME_BASE_Q).value_or(0) : from;
            }
            s.convert(frame.get());
            av_frame_unref(frame.get());
            if (reachedEnd) return;
        }
    };

    while (!reachedEnd) {
        s.checkCancelled();
        const int error = av_read_frame(s.format.get(), packet.get());
        if (error == AVERROR_EOF) break;
        if (error < 0) {
            s.checkCancelled();
            if (error == AVERROR(EAGAIN)) continue;
            throw s.unreadable(QStringLiteral("cannot be read (%1)").arg(describe(error)));
        }
        if (packet->stream_index == s.stream->index) {
            const int sent = avcodec_send_packet(s.codec.get(), packet.get());
            // A damaged packet costs its own few milliseconds of sound, not the whole analysis.
            if (sent < 0 && sent != AVERROR(EAGAIN)) ++damagedPackets;
        }
        av_packet_unref(packet.get());
        receiveFrames();
    }
    if (!reachedEnd) {
        avcodec_send_packet(s.codec.get(), nullptr);
        receiveFrames();
        if (!reachedEnd) s.flushResampler();
    }
    // A span that starts past the end decodes nothing, and rightly so.
    if (!decodedAny && (from == 0 || damagedPackets > 0))
        throw s.unreadable(damagedPackets > 0 ? QStringLiteral("its sound does not decode")
                                              : QStringLiteral("its audio stream holds no sound"));
    return handed;
}

}  // namespace host::speech_activity
