#include "lessons/outside_file_check.h"

#include <QFileInfo>
#include <QStringList>

#include "lessons/lesson_files.h"

namespace app {

OutsideFile checkOutsideFile(const QString& path) {
    const QFileInfo info(path);
    if (info.isFile()) return OutsideFile::regularFile;
    // Decoding puts U+FFFD in place of bytes that are not UTF-8; a name that truly holds it is a
    // file that exists.
    if (!info.exists() && path.contains(QChar::ReplacementCharacter)) return OutsideFile::nameNotUtf8;
    if (info.exists() && !info.isDir()) return OutsideFile::notRegularFile;
    return OutsideFile::otherKind;
}

SortedOutsideFiles sortOutsideFiles(const QStringList& paths) {
    SortedOutsideFiles sorted;
    for (const QString& path : paths) {
        const OutsideFile kind = checkOutsideFile(path);
        const LessonFileKind role = kind == OutsideFile::regularFile ? lessonFileKind(path) : LessonFileKind::other;
        if (role == LessonFileKind::video)
            sorted.videos << path;
        else if (role == LessonFileKind::subtitles)
            sorted.subtitleFiles << path;
        else
            sorted.refused.append({path, kind});
    }
    return sorted;
}

QString outsideRefusalText(const QList<std::pair<QString, OutsideFile>>& refused) {
    QStringList lines;
    QStringList otherKinds;
    for (const auto& [path, kind] : refused) {
        const QString name = QFileInfo(path).fileName();
        switch (kind) {
            case OutsideFile::nameNotUtf8:
                lines << QStringLiteral("无法导入 %1: 文件名不是 UTF-8 编码").arg(name);
                break;
            case OutsideFile::notRegularFile:
                // As the import sheet says it for a file picked in its dialog.
                lines << QStringLiteral("无法导入 %1: 不是普通文件").arg(name);
                break;
            case OutsideFile::regularFile:
            case OutsideFile::otherKind:
                otherKinds << name;
                break;
        }
    }
    if (!otherKinds.isEmpty())
        lines << QStringLiteral("只能导入 MP4 视频和 srt 字幕: ") + otherKinds.join(QStringLiteral(", "));
    return lines.join(QLatin1Char('\n'));
}

}  // namespace app
