#include "speech_activity_decoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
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
#include "speech_activity_frames.h"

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

    void checkCancelled() const {
        if (cancelled.load(std::memory_order_relaxed))
            throw Failure(errors::kCancelled, QStringLiteral("the analysis of %1 was cancelled").arg(path));
    }
    Failure unreadable(const QString& why) const {
        return Failure(errors::kUnreadable, QStringLiteral("%1: %2").arg(path, why));
    }

    void open();
    void seekBefore(std::int64_t sample);

    QString path;
    const std::atomic_bool& cancelled;
    std::unique_ptr<AVFormatContext, FormatCloser> format;
    std::unique_ptr<AVCodecContext, CodecFreer> codec;
    AVStream* stream = nullptr;
    std::int64_t fileStart = 0;  // the file's start time, in AV_TIME_BASE units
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

std::int64_t AudioDecoder::decode(std::int64_t from, std::int64_t to, const Consumer& consume) {
    State& s = *_state;
    const std::int64_t declared = declaredLength();
    from = std::max<std::int64_t>(0, from);
    to = to < 0 ? longestSpan() : std::min(to, longestSpan());
    if (to <= from) return 0;
    // Silence is filled in no further than the file lasts.
    const std::int64_t fillEnd = declared > 0 ? std::min(declared, to) : to;
    if (from > 0) s.seekBefore(from);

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
    // Samples that play at `at`: silence before them where sound is missing, and what was handed
    // on already left out.
    const FrameConverter::Placed place = [&](std::int64_t at, const std::int16_t* samples, int count) {
        if (reachedEnd) return;
        // Sound that would begin past the end of the file is not sound of the file.
        if (at > from + handed && at > fillEnd) return;
        for (std::int64_t gap = at - (from + handed); gap > 0 && !reachedEnd; gap = at - (from + handed)) {
            s.checkCancelled();
            handOn(silence.data(), std::min<std::int64_t>(gap, std::int64_t(silence.size())));
        }
        const std::int64_t skip = std::clamp<std::int64_t>(from + handed - at, 0, count);
        if (!reachedEnd) handOn(samples + skip, count - skip);
    };
    FrameConverter converter(s.stream->time_base, samplesOf(s.fileStart, AV_TIME_BASE_Q).value_or(0));
    converter.expect(from);

    const std::unique_ptr<AVPacket, PacketFreer> packet(av_packet_alloc());
    const std::unique_ptr<AVFrame, FrameFreer> frame(av_frame_alloc());
    if (!packet || !frame) throw std::bad_alloc();
    bool decodedAny = false;
    int damagedPackets = 0;
    int unconverted = 0;
    const auto receiveFrames = [&] {
        for (;;) {
            const int error = avcodec_receive_frame(s.codec.get(), frame.get());
            if (error == AVERROR(EAGAIN) || error == AVERROR_EOF) return;
            if (error < 0) {
                ++damagedPackets;
                return;
            }
            // A frame that cannot be converted costs its own few milliseconds, like a damaged one.
            if (converter.convert(frame.get(), place))
                decodedAny = true;
            else
                ++unconverted;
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
        if (!reachedEnd) converter.flush(place);
    }
    // A span that starts past the end decodes nothing, and rightly so.
    if (!decodedAny && (from == 0 || damagedPackets > 0 || unconverted > 0))
        throw s.unreadable(unconverted > 0      ? QStringLiteral("its sound cannot be converted")
                           : damagedPackets > 0 ? QStringLiteral("its sound does not decode")
                                                : QStringLiteral("its audio stream holds no sound"));
    return handed;
}

}  // namespace host::speech_activity
