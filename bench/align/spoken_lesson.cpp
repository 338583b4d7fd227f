#include "spoken_lesson.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <numbers>
#include <random>
#include <span>
#include <utility>

#include "support/wav_header.h"

namespace spoken_lesson {

namespace {

const double kSpeechRms = 32768 * std::pow(10, kSpeechDbfs / 20);

// Lesson-like lines of varied length, so that the gaps and lengths do not repeat in step.
constexpr const char* kEnglish[] = {
    "Good morning, everyone.",
    "Today we are going to talk about the weather.",
    "Could you tell me the way to the station, please?",
    "I have lived in this city for almost ten years.",
    "Thank you very much.",
    "What time does the museum open on Sundays?",
    "She usually takes the bus to work, but today she walked.",
    "Let's read the dialogue again, a little more slowly this time.",
    "How much is this?",
    "My brother is two years older than me.",
    "If it rains tomorrow, we will stay at home and watch a film.",
    "Excuse me, is this seat taken?",
    "I'm sorry, I don't understand.",
    "Please open your books to page forty-two.",
    "The restaurant on the corner serves the best noodles in town.",
    "We missed the last train, so we had to take a taxi.",
    "Nice to meet you.",
    "Where did you grow up?",
    "He has been learning the piano since he was six years old.",
    "Could you speak a little louder, please?",
    "The meeting has been moved to Thursday afternoon.",
    "Repeat after me.",
    "I would like a cup of tea with milk and no sugar.",
    "What do you usually do at the weekend?",
    "Our flight was delayed by three hours because of the storm.",
    "That sounds like a great idea.",
    "Turn left at the traffic lights and walk straight on for two hundred metres.",
    "Have you ever been to the seaside in winter?",
    "See you next week.",
    "The children were playing in the garden when their grandmother arrived.",
};
constexpr const char* kChinese[] = {
    "你好。",
    "我们今天学习中文。",
    "请问，火车站怎么走？",
    "我在这个城市住了差不多十年了。",
    "谢谢你。",
    "博物馆星期天几点开门？",
    "她平时坐公共汽车上班，可是今天走路去了。",
    "我们再读一遍对话，这次慢一点。",
    "这个多少钱？",
    "我哥哥比我大两岁。",
    "如果明天下雨，我们就在家看电影。",
    "对不起，这儿有人吗？",
    "不好意思，我听不懂。",
    "请打开书，翻到第四十二页。",
    "拐角那家饭馆的面条是全城最好吃的。",
    "我们错过了最后一班火车，只好坐出租车回家。",
    "认识你很高兴。",
    "你是在哪儿长大的？",
    "他从六岁开始学钢琴。",
    "请你说得大声一点，好吗？",
    "会议改到星期四下午了。",
    "跟我读。",
    "我想要一杯加牛奶不加糖的茶。",
    "周末你一般做什么？",
    "因为暴风雨，我们的航班晚了三个小时。",
    "这个主意听起来很不错。",
    "在红绿灯那儿往左拐，然后一直走两百米。",
    "你冬天去过海边吗？",
    "下个星期见。",
    "奶奶到的时候，孩子们正在花园里玩。",
};

// The trimming is part of what is cached: a change to it makes the sentences be spoken again.
const QString kTrimFilter = QStringLiteral(
    "silenceremove=start_periods=1:start_threshold=-50dB,areverse,"
    "silenceremove=start_periods=1:start_threshold=-50dB,areverse");

bool run(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(program, arguments);
    return process.waitForFinished(120'000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

// The sentence as espeak-ng speaks it, trimmed and at 16 kHz, from the media folder; spoken and
// stored there first when it is not yet. Empty when espeak-ng or ffmpeg failed.
std::vector<std::int16_t> spoken(const QString& voice, const QString& text, bool& spokenNow) {
    const QByteArray key = (voice + '\n' + text + '\n' + kTrimFilter).toUtf8();
    const QString stored =
        QDir(mediaFolder())
            .filePath(voice + '-' + QCryptographicHash::hash(key, QCryptographicHash::Sha1).toHex().left(12) + ".s16");
    if (!QFileInfo::exists(stored)) {
        spokenNow = true;
        QTemporaryDir work;
        const QString wav = work.filePath(QStringLiteral("spoken.wav"));
        const QString raw = work.filePath(QStringLiteral("trimmed.s16"));
        if (!run("espeak-ng", {"-v", voice, "-w", wav, text}) ||
            !run("ffmpeg",
                 {"-v", "error", "-y", "-i", wav, "-af", kTrimFilter, "-f", "s16le", "-ac", "1", "-ar", "16000", raw}))
            return {};
        // Moved in whole, so that an interrupted run never leaves a cut sentence behind.
        QFile::remove(stored + ".part");
        if (!QFile::copy(raw, stored + ".part") || !QFile::rename(stored + ".part", stored)) return {};
    }
    QFile file(stored);
    if (!file.open(QIODevice::ReadOnly)) return {};
    const QByteArray bytes = file.readAll();
    std::vector<std::int16_t> samples(std::size_t(bytes.size()) / 2);
    std::memcpy(samples.data(), bytes.constData(), samples.size() * 2);
    return samples;
}

// Pink noise by Paul Kellet's filter of white noise: within 0.05 dB of -3 dB an octave above 9 Hz.
class PinkNoise {
public:
    explicit PinkNoise(std::uint32_t seed) : _random(seed) {}

    double next() {
        const double white = _white(_random);
        _b[0] = 0.99886 * _b[0] + white * 0.0555179;
        _b[1] = 0.99332 * _b[1] + white * 0.0750759;
        _b[2] = 0.96900 * _b[2] + white * 0.1538520;
        _b[3] = 0.86650 * _b[3] + white * 0.3104856;
        _b[4] = 0.55000 * _b[4] + white * 0.5329522;
        _b[5] = -0.7616 * _b[5] - white * 0.0168980;
        const double pink = _b[0] + _b[1] + _b[2] + _b[3] + _b[4] + _b[5] + _b[6] + white * 0.5362;
        _b[6] = white * 0.115926;
        return pink;
    }

private:
    std::mt19937 _random;
    std::normal_distribution<double> _white{0, 1};
    std::array<double, 7> _b{};
};

// Music of sine tones: a four-chord progression, a chord a bar, its three notes plucked on every
// beat and the root two octaves down on the first and third, over a soft held chord so that the
// music never falls silent between beats. Phases run on across chord changes and each pluck
// rises from the level the note has, so nothing clicks.
std::vector<float> chordMusic(std::mt19937& random, std::size_t length) {
    // Each note is a phasor turned by a fixed step a sample: no sine a sample, and the phase
    // carries on across chord changes.
    struct Voice {
        double re = 1, im = 0, stepRe = 1, stepIm = 0, level = 0, attackStep = 0;
        bool rising = false;
    };
    // Semitones above the key's tonic of each chord's root, and whether the chord is minor.
    constexpr std::array<std::array<std::pair<int, bool>, 4>, 4> progressions{{
        {{{0, false}, {9, true}, {5, false}, {7, false}}},  // I vi IV V
        {{{0, false}, {7, false}, {9, true}, {5, false}}},  // I V vi IV
        {{{2, true}, {7, false}, {0, false}, {0, false}}},  // ii V I I
        {{{9, true}, {5, false}, {0, false}, {7, false}}},  // vi IV I V
    }};
    const auto& progression = progressions[std::uniform_int_distribution<std::size_t>(0, 3)(random)];
    const int tonic = std::uniform_int_distribution<int>(55, 66)(random);  // MIDI: G3 to F#4
    const double beatSamples = kRate * 60.0 / std::uniform_real_distribution<double>(80, 130)(random);
    constexpr double kAttackSamples = 0.01 * kRate;
    constexpr double kHeld = 0.25;  // the held chord under the plucks
    constexpr double kBassWeight = 1.4;
    const double pluckDecay = std::exp(-1 / (0.35 * kRate));
    const double bassDecay = std::exp(-1 / (0.7 * kRate));

    std::vector<float> music(length);
    std::array<Voice, 4> voices;  // three chord notes and the bass
    std::int64_t beat = -1;
    for (std::size_t n = 0; n < length; ++n) {
        if (const auto nowBeat = std::int64_t(double(n) / beatSamples); nowBeat != beat) {
            beat = nowBeat;
            const auto [root, minor] = progression[std::size_t(beat / 4 % 4)];
            const int notes[] = {tonic + root, tonic + root + (minor ? 3 : 4), tonic + root + 7, tonic + root - 24};
            for (std::size_t v = 0; v < voices.size(); ++v) {
                Voice& voice = voices[v];
                const double step = 2 * std::numbers::pi * 440 * std::pow(2, (notes[v] - 69) / 12.0) / kRate;
                voice.stepRe = std::cos(step);
                voice.stepIm = std::sin(step);
                // Rounding would otherwise make the phasor drift from unit length over minutes.
                const double magnitude = std::hypot(voice.re, voice.im);
                voice.re /= magnitude;
                voice.im /= magnitude;
                if (v < 3 || beat % 2 == 0) {
                    voice.rising = true;
                    voice.attackStep = (1 - voice.level) / kAttackSamples;
                }
            }
        }
        double sample = 0;
        for (std::size_t v = 0; v < voices.size(); ++v) {
            Voice& voice = voices[v];
            const bool bass = v == 3;
            if (voice.rising) {
                voice.level += voice.attackStep;
                if (voice.level >= 1) {
                    voice.level = 1;
                    voice.rising = false;
                }
            } else {
                voice.level *= bass ? bassDecay : pluckDecay;
            }
            const double re = voice.re * voice.stepRe - voice.im * voice.stepIm;
            voice.im = voice.re * voice.stepIm + voice.im * voice.stepRe;
            voice.re = re;
            sample += bass ? kBassWeight * voice.level * voice.im : (voice.level + kHeld) * voice.im;
        }
        music[n] = float(sample);
    }
    return music;
}

double rms(std::span<const float> values, const std::vector<Placed>& over) {
    double sum = 0;
    std::int64_t count = 0;
    for (const Placed& p : over) {
        for (std::int64_t n = p.start; n < p.start + p.length; ++n) sum += double(values[n]) * values[n];
        count += p.length;
    }
    return count ? std::sqrt(sum / double(count)) : 0;
}

double rms(std::span<const float> values) {
    double sum = 0;
    for (const float v : values) sum += double(v) * v;
    return values.empty() ? 0 : std::sqrt(sum / double(values.size()));
}

}  // namespace

QString mediaFolder() {
    return qEnvironmentVariableIsSet("ALIGN_BENCH_MEDIA") ? qEnvironmentVariable("ALIGN_BENCH_MEDIA")
                                                          : QStringLiteral("/tmp/align-bench-media");
}

std::vector<Sentence> sentencePool(int& spokenNow) {
    QDir().mkpath(mediaFolder());
    std::vector<Sentence> pool;
    spokenNow = 0;
    const auto add = [&](const QString& voice, const char* text, bool chinese) {
        bool now = false;
        Sentence sentence{chinese, spoken(voice, QString::fromUtf8(text), now)};
        spokenNow += now;
        if (sentence.samples.empty()) {
            std::fprintf(stderr, "cannot speak \"%s\" with espeak-ng -v %s\n", text, qPrintable(voice));
            return false;
        }
        pool.push_back(std::move(sentence));
        return true;
    };
    for (const char* text : kEnglish)
        if (!add(QStringLiteral("en-us"), text, false)) return {};
    for (const char* text : kChinese)
        if (!add(QStringLiteral("cmn"), text, true)) return {};
    return pool;
}

Lesson makeLesson(std::uint32_t seed, const std::vector<Sentence>& pool, double bedBelowSpeechDb) {
    std::mt19937 random(seed);
    const auto uniform = [&](double from, double to) {
        return std::uniform_real_distribution<double>(from, to)(random);
    };
    const auto length = std::int64_t(uniform(4, 8) * 60 * kRate);
    const auto size = std::size_t(length);
    const double chineseShare = uniform(0.2, 0.8);
    std::vector<std::size_t> english, chinese;
    for (std::size_t i = 0; i < pool.size(); ++i) (pool[i].chinese ? chinese : english).push_back(i);

    // 1. The sentences one after another, 0.4 to 4 s apart.
    Lesson lesson;
    std::vector<float> speech(size, 0.0f);
    for (auto t = std::int64_t(uniform(0.4, 4) * kRate);;) {
        const std::vector<std::size_t>& language = uniform(0, 1) < chineseShare ? chinese : english;
        const Sentence& sentence =
            pool[language[std::uniform_int_distribution<std::size_t>(0, language.size() - 1)(random)]];
        const auto samples = std::int64_t(sentence.samples.size());
        if (t + samples > length - kRate) break;
        std::copy(sentence.samples.begin(), sentence.samples.end(), speech.begin() + t);
        lesson.sentences.push_back({t, samples, sentence.chinese});
        t += samples + std::int64_t(uniform(0.4, 4) * kRate);
    }

    // 2. The bed: pink noise, and the music a little above it.
    PinkNoise pink(seed * 7919u + 1);
    std::vector<float> bed(size);
    for (float& v : bed) v = float(pink.next());
    const std::vector<float> music = chordMusic(random, size);
    const auto musicGain = float(rms(bed) / rms(music) * std::pow(10, kMusicAboveNoiseDb / 20));
    for (std::size_t n = 0; n < size; ++n) bed[n] += musicGain * music[n];

    // 3. Speech at its level, the bed `bedBelowSpeechDb` under it, both measured over the spoken parts.
    const double speechGain = kSpeechRms / rms(speech, lesson.sentences);
    const double bedGain = kSpeechRms * std::pow(10, -bedBelowSpeechDb / 20) / rms(bed, lesson.sentences);
    lesson.bedWholeDb = 20 * std::log10(bedGain * rms(bed) / kSpeechRms);
    lesson.sound.resize(size);
    for (std::size_t n = 0; n < size; ++n) {
        const double mixed = std::round(speechGain * speech[n] + bedGain * bed[n]);
        lesson.clipped += mixed > 32767 || mixed < -32768;
        lesson.sound[n] = std::int16_t(std::clamp(mixed, -32768.0, 32767.0));
    }
    return lesson;
}

bool writeWav(const QString& path, const std::vector<std::int16_t>& samples) {
    const auto dataBytes = quint32(samples.size() * 2);
    const QByteArray header = testing_support::monoWavHeader(kRate, dataBytes);
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(header) == header.size() &&
           file.write(reinterpret_cast<const char*>(samples.data()), dataBytes) == qint64(dataBytes);
}

}  // namespace spoken_lesson
