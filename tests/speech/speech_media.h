#pragma once

// Sound made at test time for the speech activity, in a temporary folder of the test's own:
// three phrases that espeak-ng speaks (English, Mandarin, English) at known times, with a faint
// noise under all of it, in the containers and codecs a video may come in.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <vector>

#include "support/spoken_words.h"
#include "support/wav_header.h"

namespace testing_support {

// Seconds from the start of the sound.
struct Span {
    double start;
    double end;
};

class SpeechMedia {
public:
    static constexpr double kLength = 15.0;

    SpeechMedia() {
        struct Phrase {
            const char* voice;
            const char* text;
            double start;
        };
        const Phrase phrases[] = {{"en", "The quick brown fox jumps over the lazy dog.", 1.0},
                                  {"cmn", "你好，我们今天学习中文。", 5.0},
                                  {"en", "Please repeat after me, one more time.", 11.0}};
        QString filter;
        QStringList inputs;
        for (int i = 0; i < 3; ++i) {
            const QString trimmed = _dir.filePath(QStringLiteral("phrase%1.raw").arg(i));
            // The phrase without the quiet espeak-ng leaves before and after it, so that its
            // length is the length of the speech.
            const double seconds =
                speakTrimmed(QString::fromLatin1(phrases[i].voice), QString::fromUtf8(phrases[i].text),
                             _dir.filePath(QStringLiteral("phrase%1.wav").arg(i)), trimmed);
            if (seconds < 0) return;
            _spoken.push_back({phrases[i].start, phrases[i].start + seconds});
            inputs << trimmedInput(trimmed);
            filter += QStringLiteral("[%1]adelay=%2:all=1[p%1];").arg(i).arg(int(phrases[i].start * 1000));
        }
        inputs
            << "-f"
            << "lavfi"
            << "-i"
            << QStringLiteral("anoisesrc=color=pink:amplitude=0.01:sample_rate=22050:seed=7:duration=%1").arg(kLength);
        filter += QStringLiteral("[p0][p1][p2][3]amix=inputs=4:normalize=0:duration=longest[sound]");
        _mix = _dir.filePath(QStringLiteral("mix.wav"));
        if (!runProgram("ffmpeg", QStringList{"-v", "error", "-y"} << inputs << "-filter_complex" << filter << "-map"
                                                                   << "[sound]"
                                                                   << "-t" << QString::number(kLength) << "-ar"
                                                                   << "48000"
                                                                   << "-ac"
                                                                   << "2" << _mix))
            _spoken.clear();
    }

    bool ready() const { return _spoken.size() == 3; }
    // The spans where the phrases are spoken.
    const std::vector<Span>& spoken() const { return _spoken; }
    QString folder() const { return _dir.path(); }

    // The phrases in `name`, encoded by ffmpeg with `arguments` (a tiny picture is added when
    // `withPicture`). Empty when ffmpeg failed.
    QString make(const QString& name, const QStringList& arguments, bool withPicture = false) const {
        QStringList all{"-v", "error", "-y", "-i", _mix};
        if (withPicture)
            all << "-f"
                << "lavfi"
                << "-i" << QStringLiteral("color=c=gray:s=32x32:r=5:d=%1").arg(kLength) << "-map"
                << "1:v"
                << "-map"
                << "0:a"
                << "-c:v"
                << "libx264"
                << "-preset"
                << "ultrafast";
        const QString path = _dir.filePath(name);
        return runProgram("ffmpeg", all << arguments << path) ? path : QString();
    }

    // `source` again in `name`, its sound said to begin `seconds` later and its picture (if any)
    // where it was, neither encoded anew. Empty when ffmpeg failed.
    QString withSoundMoved(const QString& source, double seconds, const QString& name) const {
        const QString path = _dir.filePath(name);
        return runProgram("ffmpeg", {"-v", "error", "-y", "-i", source, "-itsoffset", QString::number(seconds, 'f', 3),
                                     "-i", source, "-map", "0:v?", "-map", "1:a", "-c", "copy", path})
                   ? path
                   : QString();
    }

    // A video without sound.
    QString silentVideo() const {
        const QString path = _dir.filePath(QStringLiteral("no-sound.mp4"));
        return runProgram("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i", "color=c=gray:s=32x32:r=5:d=3", "-c:v",
                                     "libx264", "-preset", "ultrafast", path})
                   ? path
                   : QString();
    }

    // A 16 kHz mono WAV of `hours` of silence that takes no room: its data is a hole in the file.
    // Long enough that nothing analyses it in the time a test waits.
    QString endlessSilence(int hours = 18) const {
        const QString path = _dir.filePath(QStringLiteral("hours-of-silence.wav"));
        const quint32 dataBytes = quint32(hours) * 3600u * 16000u * 2u;
        const QByteArray header = monoWavHeader(16000, dataBytes);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(header) != header.size() ||
            !file.resize(header.size() + qint64(dataBytes)))
            return {};
        return path;
    }

    // A file of `bytes`, whatever its name says.
    QString write(const QString& name, const QByteArray& bytes) const {
        QFile file(_dir.filePath(name));
        if (!file.open(QIODevice::WriteOnly)) return {};
        file.write(bytes);
        return file.fileName();
    }

private:
    QTemporaryDir _dir;
    QString _mix;
    std::vector<Span> _spoken;
};

}  // namespace testing_support
