#pragma once

// Spoken lessons for measuring the alignment: English and Mandarin sentences spoken by espeak-ng,
// strung together with pauses over a bed of noise and music, with the exact spans of the speech.
#include <QString>
#include <cstdint>
#include <vector>

namespace spoken_lesson {

inline constexpr int kRate = 16000;
// Dialogue near the level films are mixed at; espeak-ng's peaks stand about 20 dB above its RMS.
inline constexpr double kSpeechDbfs = -24;
inline constexpr double kMusicAboveNoiseDb = 3;

struct Sentence {
    bool chinese = false;
    std::vector<std::int16_t> samples;  // 16 kHz mono, without the quiet before and after
};

// $ALIGN_BENCH_MEDIA, or /tmp/align-bench-media.
QString mediaFolder();

// About thirty English and thirty Mandarin sentences, each spoken once by espeak-ng and trimmed
// of the quiet around it, kept in mediaFolder() so that a later run reads them back; `spokenNow`
// says how many were not there yet. Empty, with a line on standard error, when espeak-ng or
// ffmpeg failed.
std::vector<Sentence> sentencePool(int& spokenNow);

// A sentence where it is spoken in the lesson, in samples.
struct Placed {
    std::int64_t start;
    std::int64_t length;
    bool chinese;
};

struct Lesson {
    std::vector<std::int16_t> sound;  // 16 kHz mono
    std::vector<Placed> sentences;
    double bedWholeDb = 0;  // the bed over the whole lesson against the speech over the spoken parts
    std::int64_t clipped = 0;
};

// The lesson of `seed`: 4 to 8 minutes of sentences from `pool`, languages mixed in a proportion
// of the seed's, 0.4 to 4 s apart; the speech at kSpeechDbfs RMS over the spoken parts, and a bed
// of pink noise and sine chord music (kMusicAboveNoiseDb above the noise) `bedBelowSpeechDb`
// below it over the same parts.
Lesson makeLesson(std::uint32_t seed, const std::vector<Sentence>& pool, double bedBelowSpeechDb);

// A 16-bit mono PCM WAV at kRate.
bool writeWav(const QString& path, const std::vector<std::int16_t>& samples);

}  // namespace spoken_lesson
