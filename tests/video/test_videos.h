#pragma once

// Small videos made by ffmpeg at test time, in a temporary directory of the test's own.
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace testing_support {

struct VideoRecipe {
    QString name;
    int width;
    int height;
    double seconds;
    bool audio;
};

// Runs ffmpeg quietly, overwriting, with `arguments` (space-separated; none holds a space) and
// then `output`. Returns `output`, or an empty text when ffmpeg failed.
inline QString runFfmpeg(const QString& arguments, const QString& output) {
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 QStringList{QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y")}
                     << arguments.split(QLatin1Char(' '), Qt::SkipEmptyParts) << output);
    if (!ffmpeg.waitForFinished(60000) || ffmpeg.exitStatus() != QProcess::NormalExit || ffmpeg.exitCode() != 0)
        return {};
    return output;
}

// Makes an H.264 MP4 with a moving test picture (and a tone when asked). Returns its path,
// or an empty text when ffmpeg failed.
inline QString makeVideo(const QString& dir, const VideoRecipe& recipe, int fps = 25, int gop = 25) {
    QString arguments = QStringLiteral("-f lavfi -i testsrc2=size=%1x%2:rate=%3:duration=%4")
                            .arg(recipe.width)
                            .arg(recipe.height)
                            .arg(fps)
                            .arg(recipe.seconds);
    if (recipe.audio) arguments += QStringLiteral(" -f lavfi -i sine=frequency=440:duration=%1").arg(recipe.seconds);
    arguments += QStringLiteral(" -c:v libx264 -preset ultrafast -g %1 -pix_fmt yuv420p").arg(gop);
    if (recipe.audio) arguments += QStringLiteral(" -c:a aac -shortest");
    return runFfmpeg(arguments + QStringLiteral(" -f mp4"), dir + QLatin1Char('/') + recipe.name);
}

inline QString writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return {};
    file.write(bytes);
    return path;
}

}  // namespace testing_support
