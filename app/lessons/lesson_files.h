#pragma once

#include <QString>

namespace app {

// What a lesson's files are, told by their names alone. A lesson is a video and, if the user
// imported one, the subtitle file with the same base name; both lie side by side in the documents
// folder under their own file names.

// The endings of a lesson's video and of its subtitle file, in any letter case (hasExtension).
inline const QString kVideoExtension = QStringLiteral("MP4");
inline const QString kSubtitleExtension = QStringLiteral("srt");

enum class LessonFileKind {
    video,
    subtitles,
    other,
};

// What the file at `path` is to a lesson, by its name.
LessonFileKind lessonFileKind(const QString& path);

// The text after a path's last "/": the name a file keeps when it is copied in.
QString fileNameOf(const QString& path);

}  // namespace app
