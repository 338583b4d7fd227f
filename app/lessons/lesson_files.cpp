/*
 * Sorts files into lesson kinds by how their names end.
 */
#include "lessons/lesson_files.h"

#include "lessons/file_data_model.h"

namespace app {

LessonFileKind lessonFileKind(const QString& path) {
    if (hasExtension(path, kVideoExtension)) return LessonFileKind::video;
    if (hasExtension(path, kSubtitleExtension)) return LessonFileKind::subtitles;
    return LessonFileKind::other;
}

QString fileNameOf(const QString& path) {
    // Without a "/" lastIndexOf gives -1, so mid(0) returns the whole path.
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

}  // namespace app
