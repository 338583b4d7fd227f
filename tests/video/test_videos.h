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

// Makes an H.264 MP4 with a moving test picture (and a tone when asked). Returns its path,
// or an empty text when ffmpeg failed.
inline QString makeVideo(const QString& dir, const VideoRecipe& recipe, int fps = 25, int gop = 25) {
    const QString path = dir + QLatin1Char('/') + recipe.name;
    QStringList args{QStringLiteral("-v"),
                     QStringLiteral("error"),
                     QStringLiteral("-y"),
                     QStringLiteral("-f"),
                     QStringLiteral("lavfi"),
                     QStringLiteral("-i"),
                     QStringLiteral("testsrc2=size=%1x%2:rate=%3:duration=%4")
                         .arg(recipe.width)
                         .arg(recipe.height)
                         .arg(fps)
                         .arg(recipe.seconds)};
    if (recipe.audio)
        args << QStringLiteral("-f") << QStringLiteral("lavfi") << QStringLiteral("-i")
             << QStringLiteral("sine=frequency=440:duration=%1").arg(recipe.seconds);
    args << QStringLiteral("-c:v") << QStringLiteral("libx264") << QStringLiteral("-preset")
         << QStringLiteral("ultrafast") << QStringLiteral("-g") << QString::number(gop) << QStringLiteral("-pix_fmt")
         << QStringLiteral("yuv420p");
    if (recipe.audio) args << QStringLiteral("-c:a") << QStringLiteral("aac") << QStringLiteral("-shortest");
    args << QStringLiteral("-f") << QStringLiteral("mp4") << path;
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"), args);
    if (!ffmpeg.waitForFinished(60000) || ffmpeg.exitCode() != 0) return {};
    return path;
}

inline QString writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return {};
    file.write(bytes);
    return path;
}

}  // namespace testing_support
