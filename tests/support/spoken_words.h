#pragma once

// A lesson whose sound speaks one English word per line at known times, made at test time with
// espeak-ng and ffmpeg: the words are spoken, trimmed to their speech, and laid on a faint noise.
// `soundInputs` gives ffmpeg's inputs and the filter that mixes them into "[sound]", so that a
// test can add a picture of its own.
#include <QFileInfo>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <vector>

namespace testing_support {

struct SpokenWord {
    const char* word;
    double start;  // s, where the speech begins
    double end = 0;
};

// A word every 2–5 s from the second second on, each starting 0.3 s into its second.
inline std::vector<SpokenWord> lessonWords(int lengthSeconds) {
    const char* words[] = {"apple",  "river",  "yellow", "window", "garden",  "market", "pencil", "winter",
                           "orange", "silver", "doctor", "rabbit", "bottle",  "candle", "forest", "guitar",
                           "ladder", "mirror", "pocket", "summer", "thunder", "tiger",  "violin", "wallet"};
    const int gaps[] = {3, 2, 4, 3, 5, 2, 3, 4, 2, 3, 5, 3, 2, 4, 3, 2, 5, 3, 4, 2, 3, 4, 3, 2};
    std::vector<SpokenWord> lines;
    int second = 2;
    for (int i = 0; i < 24 && second < lengthSeconds - 4; ++i) {
        lines.push_back({words[i], second + 0.3});
        second += gaps[i];
    }
    return lines;
}

inline bool runProgram(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    // However long it takes: making a long lesson takes minutes on a busy machine, and the test's
    // own time-out bounds a program that never ends.
    return process.waitForFinished(-1) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

// Speaks `text` with espeak-ng's `voice` into `wav`, then writes the speech alone (the quiet
// espeak-ng leaves before and after it cut off) to `raw` as 22.05 kHz mono s16. Its length in
// seconds, or a negative number when espeak-ng or ffmpeg failed.
inline double speakTrimmed(const QString& voice, const QString& text, const QString& wav, const QString& raw) {
    if (!runProgram("espeak-ng", {"-v", voice, "-w", wav, text}) ||
        !runProgram("ffmpeg", {"-v", "error", "-y", "-i", wav, "-af",
                               "silenceremove=start_periods=1:start_threshold=-50dB,areverse,"
                               "silenceremove=start_periods=1:start_threshold=-50dB,areverse",
                               "-f", "s16le", "-ac", "1", "-ar", "22050", raw}))
        return -1;
    return double(QFileInfo(raw).size()) / (2 * 22050);
}

// ffmpeg's input of a `raw` file that speakTrimmed wrote.
inline QStringList trimmedInput(const QString& raw) {
    return {"-f", "s16le", "-ar", "22050", "-ac", "1", "-i", raw};
}

// Speaks the words into `folder` and fills each one's end from the length of its speech; adds
// ffmpeg's inputs to `inputs` and the mix to `filter`. False when espeak-ng or ffmpeg failed.
inline bool soundInputs(const QString& folder, std::vector<SpokenWord>& words, int lengthSeconds, QStringList& inputs,
                        QString& filter) {
    const int first = int(inputs.count(QStringLiteral("-i")));
    for (std::size_t i = 0; i < words.size(); ++i) {
        const QString trimmed = folder + QStringLiteral("/word%1.raw").arg(i);
        const double seconds = speakTrimmed(QStringLiteral("en-us"), QString::fromLatin1(words[i].word),
                                            folder + QStringLiteral("/word%1.wav").arg(i), trimmed);
        if (seconds < 0) return false;
        words[i].end = words[i].start + seconds;
        inputs << trimmedInput(trimmed);
        filter +=
            QStringLiteral("[%1]adelay=%2:all=1[w%3];").arg(first + int(i)).arg(int(words[i].start * 1000)).arg(i);
    }
    const int noise = first + int(words.size());
    inputs << "-f"
           << "lavfi"
           << "-i"
           << QStringLiteral("anoisesrc=color=pink:amplitude=0.005:sample_rate=22050:seed=3:duration=%1")
                  .arg(lengthSeconds);
    for (std::size_t i = 0; i < words.size(); ++i) filter += QStringLiteral("[w%1]").arg(i);
    filter += QStringLiteral("[%1]amix=inputs=%2:normalize=0:duration=longest[sound]").arg(noise).arg(words.size() + 1);
    return true;
}

}  // namespace testing_support
