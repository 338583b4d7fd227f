/*
 * Turns a caught error into the short text shown to the user. Both functions rethrow the stored
 * exception to sort it by type, then pick the wording from its error code, refusal reason or line
 * number. Whatever gets no wording of its own falls out of the try block to a general text at the
 * end, so the caller gets a message, not an exception. The pointer passed in must hold an
 * exception, since rethrowing a null one is undefined.
 */
#include "lessons/import_messages.h"

#include <tessa/engine/unawaited.h>

#include <cerrno>
#include <cstring>

#include "lessons/lesson_files.h"
#include "platform/file_system.h"
#include "subtitles/srt_file.h"

namespace app {

QString copyFailureReason(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const FileSystemError& failure) {
        switch (failure.osError()) {
            // Zero carries no system reason, so strerror would mislead here; describeError below
            // speaks instead.
            case 0:
                break;
            case ENOSPC:
            case EDQUOT:
                return QStringLiteral("磁盘空间不足");
            case EACCES:
            case EPERM:
                return QStringLiteral("没有权限");
            case EROFS:
                return QStringLiteral("磁盘只读");
            case ENOENT:
                return QStringLiteral("文件不存在");
            case EIO:
                return QStringLiteral("读写出错");
            default:
                return QString::fromLocal8Bit(std::strerror(failure.osError()));
        }
    } catch (...) {
    }
    return tessa::describeError(error);
}

QString subtitleRefusal(const std::exception_ptr& error, const QString& path) {
    const QString prefix = QStringLiteral("字幕无法读取: ");
    try {
        std::rethrow_exception(error);
    } catch (const SubtitleFileRefused& refused) {
        switch (refused.reason()) {
            case SubtitleFileRefused::Reason::notRegularFile:
                return prefix + fileNameOf(path) + QStringLiteral(" 不是普通文件");
            case SubtitleFileRefused::Reason::tooLarge:
                return prefix + QStringLiteral("文件超过 %1 MiB").arg(kMaxSubtitleFileSize / (1024 * 1024));
            case SubtitleFileRefused::Reason::cannotOpen:
                break;
        }
    } catch (const SrtEncodingError& encoding) {
        return prefix + QStringLiteral("第 %1 行不是 UTF-8 编码").arg(encoding.line());
    } catch (const SrtParseError& parse) {
        // Without a positive line number there is no place to name, so the general text follows.
        if (parse.line() > 0) return prefix + QStringLiteral("第 %1 行格式不对").arg(parse.line());
    } catch (...) {
    }
    return prefix + QStringLiteral("打不开 ") + fileNameOf(path);
}

}  // namespace app
