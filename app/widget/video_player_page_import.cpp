// The player page's media import and opening: the import sheet, the video and subtitle
// imports, the restore at start and the opening by name. The lesson library does the file work;
// the page picks, shows, opens and tells the user.
#include <tessa/engine/unawaited.h>
#include <toolkit/bottom_sheet.h>
#include <toolkit/navigator.h>

#include "lessons/import_messages.h"
#include "lessons/lesson_library.h"
#include "platform/console.h"
#include "platform/file_picker.h"
#include "player/video_player_utils.h"
#include "widget/file_sheet_content.h"
#include "widget/video_player_page.h"
#include "zel_loading/src/easy_loading.h"

namespace app::detail {

namespace {

const QString kImportVideo = QStringLiteral("导入视频");
const QString kImportSubtitle = QStringLiteral("导入字幕");

}  // namespace

QCoro::Task<std::vector<QString>> VideoPlayerPageState::findFilesWithExtension(QString directory, QString extension) {
    return LessonLibrary::findFilesWithExtension(std::move(directory), std::move(extension));
}

QCoro::Task<std::vector<FileDataModel>> VideoPlayerPageState::findFilesInAppDocuments(QString extension) {
    return LessonLibrary::findFilesInAppDocuments(std::move(extension));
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
    if (!co_await LessonLibrary::canImport(path)) {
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
    // The overlay is dismissed whatever the copy does, so it never stays blocking the window.
    std::exception_ptr failure;
    QString name;
    try {
        name = co_await LessonLibrary::importVideo(path);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure) {
        if (self)
            self->_session->remember(name);
        else
            LessonLibrary::remember(name);
        if (self) self->build();
    } else if (self) {
        // The video plays, but will not come back at the next start: say so.
        toolkit::showTransientMessage(self, QStringLiteral("视频未保存: ") + copyFailureReason(failure));
    }
    EasyLoading::dismiss();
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
            cues = co_await LessonLibrary::readSubtitles(path);
        } catch (...) {
            if (self) toolkit::showTransientMessage(self, subtitleRefusal(std::current_exception(), path));
            EasyLoading::dismiss();
            throw;
        }
        if (self) {
            self->_session->setCues(std::move(cues));
            self->build();
        }
        co_await LessonLibrary::importSubtitleFile(path);
        EasyLoading::dismiss();
    }
    EasyLoading::dismiss();
}

QCoro::Task<> VideoPlayerPageState::dealStart() {
    QPointer<VideoPlayerPageState> self = this;
    const std::optional<QString> name = co_await LessonLibrary::rememberedLesson();
    if (!self) co_return;
    // Records are kept under that name until another lesson opens, whether its video is there
    // or not.
    _session->restore(name);
    const std::optional<FileDataModel> lesson = co_await LessonLibrary::lessonToRestore(name);
    if (!self) co_return;
    if (!lesson) {
        Console::writeLine(QStringLiteral("老哥没点击过"));
        co_return;
    }
    co_await _openVideoByName(lesson->fileName, lesson->videoName, false);
}

QCoro::Task<> VideoPlayerPageState::_openVideoByName(QString name, QString path, bool remember) {
    QPointer<VideoPlayerPageState> self = this;
    playerView = nullptr;
    _openFailed = false;
    _session->open(name, path, remember);
    // The progress indicator shows until the controller reports the open.
    build();
    const std::optional<QString> subtitlePath = co_await LessonLibrary::subtitleFileOf(name);
    if (!self) co_return;
    if (!subtitlePath) {
        Console::writeLine(QStringLiteral("老哥无字幕"));
        co_return;
    }
    std::vector<Subtitle> cues;
    try {
        cues = co_await LessonLibrary::readSubtitles(*subtitlePath);
    } catch (...) {
        // The video plays on with the cues it had; the user is told why the file was refused.
        if (self) toolkit::showTransientMessage(self, subtitleRefusal(std::current_exception(), *subtitlePath));
        throw;
    }
    if (!self) co_return;
    _session->setCues(std::move(cues));
    build();
}

}  // namespace app::detail
