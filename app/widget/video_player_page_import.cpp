// The player page's media import and opening: the import sheet, the video and subtitle
// imports, the listing of imported files, the restore at start and the opening by name.
#include <tessa/engine/unawaited.h>
#include <toolkit/bottom_sheet.h>
#include <toolkit/navigator.h>

#include <cerrno>
#include <cstring>

#include "platform/console.h"
#include "platform/documents_directory.h"
#include "platform/file_picker.h"
#include "platform/file_system.h"
#include "player/video_player_utils.h"
#include "subtitles/srt_file.h"
#include "widget/file_sheet_content.h"
#include "widget/video_player_page.h"
#include "zel_database/src/preference/preference_db.h"
#include "zel_loading/src/easy_loading.h"

namespace app::detail {

namespace {

const QString kImportVideo = QStringLiteral("导入视频");
const QString kImportSubtitle = QStringLiteral("导入字幕");

// The text after a path's last "/".
QString fileNameOf(const QString& path) {
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

// Where an imported file goes: the documents directory, "/" and the picked file's name.
QString targetIn(const QString& documents, const QString& picked) {
    return documents + QLatin1Char('/') + fileNameOf(picked);
}

// The path of the last listed file whose base name is `name`, or none.
std::optional<QString> lastNamed(const std::vector<FileDataModel>& files, const QVariant& name) {
    if (!name.isValid()) return std::nullopt;
    const QString wanted = name.toString();
    std::optional<QString> found;
    for (const FileDataModel& file : files)
        if (file.fileName == wanted) found = file.videoName;
    return found;
}

QString currentErrorText() {
    return tessa::describeError(std::current_exception());
}

// Why a copy failed, in a few words for the user.
QString copyFailureReason(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const FileSystemError& failure) {
        switch (failure.osError()) {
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

// Why a subtitle file was refused, for the user: where a cue breaks the layout, by its line.
QString subtitleFailure(const std::exception_ptr& error, const QString& path) {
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
        if (parse.line() > 0) return prefix + QStringLiteral("第 %1 行格式不对").arg(parse.line());
    } catch (...) {
    }
    return prefix + QStringLiteral("打不开 ") + fileNameOf(path);
}

// The files of `directory` whose path ends in `extension`, in the order of the listing. Touches
// no page, so it may run on after the page is gone.
QCoro::Task<std::vector<QString>> filesWithExtension(QString directory, QString extension) {
    const std::vector<DirectoryEntry> entries = co_await FileSystem::instance().list(directory);
    std::vector<QString> files;
    for (const DirectoryEntry& entry : entries)
        if (entry.isFile && hasExtension(entry.path, extension)) files.push_back(entry.path);
    co_return files;
}

}  // namespace

QCoro::Task<std::vector<QString>> VideoPlayerPageState::findFilesWithExtension(QString directory, QString extension) {
    return filesWithExtension(std::move(directory), std::move(extension));
}

QCoro::Task<std::vector<FileDataModel>> VideoPlayerPageState::findFilesInAppDocuments(QString extension) {
    // The documents directory.
    const QString documents = co_await DocumentsDirectory::getApplicationDocumentsDirectory();
    // Its files with the extension (the page may be gone by now: nothing here touches it).
    const std::vector<QString> files = co_await filesWithExtension(documents, extension);
    // One record per file, in the order of the listing.
    std::vector<FileDataModel> models;
    models.reserve(files.size());
    for (const QString& path : files) {
        Console::writeLine(QStringLiteral("Found file in App Docs: ") + path);
        models.push_back(FileDataModel{baseName(path), path, std::nullopt});
    }
    co_return models;
}

void VideoPlayerPageState::_showImportSheet() {
    QPointer<VideoPlayerPageState> self = this;
    // Choice handler: neither import is waited for.
    auto onSelected = [self](const QString& option, QWidget* context) {
        if (!self) return;
        if (option == kImportVideo)
            tessa::unawaited(self->_changeVideo());
        else
            tessa::unawaited(self->_changeVideoSubtitle(context));
    };
    toolkit::BottomSheetOptions options;
    options.content = new FileSheetContent({kImportVideo, kImportSubtitle}, onSelected);
    options.heightFactor = 0.3;
    toolkit::showModalBottomSheet(this, options);
}

QCoro::Task<> VideoPlayerPageState::_changeVideo(std::optional<QString> given) {
    QPointer<VideoPlayerPageState> self = this;
    // The old video goes; the page is not rebuilt here. An import that never starts an open
    // puts it back, unless something set a new view meanwhile: the controls stay with the
    // video that goes on playing.
    const QPointer<QWidget> viewBefore = playerView;
    playerView = nullptr;
    auto putViewBack = [self, viewBefore] {
        if (!self || self->playerView || !viewBefore) return;
        self->playerView = viewBefore;
        self->build();
    };
    EasyLoading::show();
    std::optional<QString> picked = std::move(given);
    if (!picked) picked = co_await FilePicker::pickFile(videoExtension);
    if (!picked) {
        putViewBack();
        EasyLoading::dismiss();
        co_return;
    }
    const QString path = *picked;
    // Only regular files: a FIFO would hold the open and the copy for good, a device would be
    // copied until the disk is full.
    if (co_await FileSystem::instance().isSpecialFile(path)) {
        if (self)
            toolkit::showTransientMessage(self, QStringLiteral("无法导入 %1: 不是普通文件").arg(fileNameOf(path)));
        putViewBack();
        EasyLoading::dismiss();
        co_return;
    }
    Console::writeLine(QStringLiteral("视频路径 ") + path + QStringLiteral(" "));
    // The video plays from where it was picked while the copy runs.
    if (self) {
        self->_openFailed = false;
        self->_session->openFile(path);
    } else {
        tessa::unawaited(VideoPlayerUtils::playVideo(path));
    }
    try {
        // Finding where to copy to is part of the copy: its failure is one too, so the
        // overlay is never left blocking the window.
        const QString documents = co_await DocumentsDirectory::getApplicationDocumentsDirectory();
        const QString target = targetIn(documents, path);
        co_await FileSystem::instance().copy(path, target);
        Console::writeLine(QStringLiteral("文件已复制到: ") + target);
        const QString name = baseName(target);
        co_await updateVideoKey(name);
        if (self)
            self->_session->remember(name);
        else
            tessa::unawaited(ZelPreferenceDBManager::saveData(preference_keys::clickKey, name));
        if (self) self->build();
        EasyLoading::dismiss();
    } catch (...) {
        Console::writeLine(QStringLiteral("复制文件时出错: ") + currentErrorText());
        // The video plays, but will not come back at the next start: say so.
        if (self)
            toolkit::showTransientMessage(self,
                                          QStringLiteral("视频未保存: ") + copyFailureReason(std::current_exception()));
        EasyLoading::dismiss();
    }
    // A second dismissal right after the first restarts its fade-out.
    EasyLoading::dismiss();
}

QCoro::Task<> VideoPlayerPageState::_changeVideoSubtitle(QPointer<QWidget> context, std::optional<QString> given) {
    QPointer<VideoPlayerPageState> self = this;
    if (VideoPlayerUtils::url().isEmpty()) {
        toolkit::showTransientMessage(context ? context.data() : this, QStringLiteral("请先设视频"));
        co_return;
    }
    EasyLoading::show();
    std::optional<QString> picked = std::move(given);
    if (!picked) picked = co_await FilePicker::pickFile(subtitleExtension);
    if (picked) {
        const QString path = *picked;
        Console::writeLine(QStringLiteral("视频字幕路径 ") + path + QStringLiteral(" "));
        // A file that does not parse leaves the cues and is not copied; the user is told why,
        // and its error surfaces as the operation's own, after the overlay is gone.
        std::vector<Subtitle> cues;
        try {
            cues = co_await parseSrtFile(path);
        } catch (...) {
            if (self) toolkit::showTransientMessage(self, subtitleFailure(std::current_exception(), path));
            EasyLoading::dismiss();
            throw;
        }
        if (self) {
            self->_session->setCues(std::move(cues));
            self->build();
        }
        try {
            const QString documents = co_await DocumentsDirectory::getApplicationDocumentsDirectory();
            const QString target = targetIn(documents, path);
            co_await FileSystem::instance().copy(path, target);
            Console::writeLine(QStringLiteral("文件已复制到: ") + target);
        } catch (...) {
            Console::writeLine(QStringLiteral("复制文件时出错: ") + currentErrorText());
        }
        EasyLoading::dismiss();
    }
    EasyLoading::dismiss();
}

QCoro::Task<> VideoPlayerPageState::dealStart() {
    QPointer<VideoPlayerPageState> self = this;
    const QVariant name = co_await ZelPreferenceDBManager::getData(preference_keys::clickKey, QString());
    if (!self) co_return;
    // Records are kept under that name until another lesson opens, whether its video is there
    // or not.
    _session->restore(name.isValid() ? std::optional<QString>(name.toString()) : std::nullopt);
    const std::vector<FileDataModel> videos = co_await findFilesInAppDocuments(videoExtension);
    if (!self) co_return;
    // The last listed match wins.
    const std::optional<QString> path = lastNamed(videos, name);
    if (!path) {
        Console::writeLine(QStringLiteral("老哥没点击过"));
        co_return;
    }
    co_await _openVideoByName(name.toString(), *path, false);
}

QCoro::Task<> VideoPlayerPageState::_openVideoByName(QString name, QString path, bool remember) {
    QPointer<VideoPlayerPageState> self = this;
    playerView = nullptr;
    _openFailed = false;
    _session->open(name, path, remember);
    // The progress indicator shows until the controller reports the open.
    build();
    const std::vector<FileDataModel> files = co_await findFilesInAppDocuments(subtitleExtension);
    if (!self) co_return;
    const std::optional<QString> subtitlePath = lastNamed(files, name);
    if (!subtitlePath) {
        Console::writeLine(QStringLiteral("老哥无字幕"));
        co_return;
    }
    std::vector<Subtitle> cues;
    try {
        cues = co_await parseSrtFile(*subtitlePath);
    } catch (...) {
        // The video plays on with the cues it had; the user is told why the file was refused.
        if (self) toolkit::showTransientMessage(self, subtitleFailure(std::current_exception(), *subtitlePath));
        throw;
    }
    if (!self) co_return;
    _session->setCues(std::move(cues));
    build();
}

}  // namespace app::detail
