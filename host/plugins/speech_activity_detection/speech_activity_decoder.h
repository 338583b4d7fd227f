#pragma once

#include <QString>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

namespace host::speech_activity {

// The rate the sound is analysed at.
inline constexpr int kSampleRate = 16000;
// No sound is analysed further than this, whatever its file says: what is found of it is held
// whole in memory.
inline constexpr std::int64_t kLongestSound = std::int64_t(48) * 3600 * kSampleRate;

// The first (best) audio stream of a media file, decoded with FFmpeg to 16 kHz mono 16-bit
// samples and handed on block by block, never held whole. Sample n plays n / 16000 s after the
// start of the file as a player shows it. One decoder serves one thread.
class AudioDecoder {
public:
    using Consumer = std::function<void(const std::int16_t* samples, int count)>;

    // Opens the file. Throws Failure: unreadable (missing, not a media file, no decoder for its
    // sound), noAudio, or cancelled when `cancelled` is set while it opens.
    AudioDecoder(const QString& path, const std::atomic_bool& cancelled);
    ~AudioDecoder();
    AudioDecoder(const AudioDecoder&) = delete;
    AudioDecoder& operator=(const AudioDecoder&) = delete;

    // The length of the sound in samples as the file declares it; 0 when it does not say.
    std::int64_t declaredLength() const;
    // The most samples a decoding of the whole file hands on: its declared length with room
    // for one that was only estimated, never more than kLongestSound; kLongestSound when the
    // file declares none.
    std::int64_t longestSpan() const;

    // Hands `consume` the samples from `from` up to `to` (to the end when `to` < 0), in order,
    // once each, never past longestSpan(); samples before the sound begins are silence. A decoder decodes one span,
    // once. Returns how many samples it handed on, fewer than asked when the sound ends sooner. Looks at `cancelled`
    // between packets. Throws Failure: cancelled, or unreadable when the file cannot be read or none of its sound
    // decodes.
    std::int64_t decode(std::int64_t from, std::int64_t to, const Consumer& consume);

private:
    struct State;
    std::unique_ptr<State> _state;
};

}  // namespace host::speech_activity
