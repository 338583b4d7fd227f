// The player page's cue navigation and play records: the tap on a cue, "定位", the number
// dialog, the records sheet and the deletion of a record.
#include <tessa/engine/unawaited.h>
#include <toolkit/bottom_sheet.h>
#include <toolkit/dialog.h>
#include <toolkit/display_settings.h>
#include <toolkit/navigator.h>

#include <QApplication>
#include <QLineEdit>
#include <algorithm>
#include <exception>
#include <memory>

#include "lessons/lesson_library.h"
#include "platform/clipboard.h"
#include "platform/console.h"
#include "player/video_player_utils.h"
#include "widget/cue_list.h"
#include "widget/custom_bottom_sheet_content.h"
#include "widget/video_player_page.h"
#include "zel_database/src/preference/preference_db.h"

namespace app::detail {

namespace {

// The records sheet's share of the window's height.
constexpr double kRecordsSheetHeight = 0.7;

// Drops the keyboard focus from whatever control holds it.
void unfocus() {
    if (QWidget* focus = QApplication::focusWidget()) focus->clearFocus();
}

// The delete dialog's "确定": the lesson's files and records go, then the dialog closes. The
// page and the dialog may be gone by the time the deletion ends; it goes on without them.
QCoro::Task<> confirmDeletion(QPointer<VideoPlayerPageState> page, QPointer<toolkit::Route> dialog, QString name) {
    Console::writeLine(QStringLiteral("确定操作被执行"));
    co_await LessonLibrary::deleteLesson(name);
    // The open lesson, if it was this one, has no name from now on.
    if (page) page->session().forget(name);
    // Unless it was closed meanwhile.
    if (dialog) dialog->close();
}

}  // namespace

// Cue rows ------------------------------------------------------------------------------

void VideoPlayerPageState::_handleItemClick(Subtitle subtitle) {
    unfocus();
    _session->tap(std::move(subtitle));
}

void VideoPlayerPageState::_onItemLongPress(const Subtitle& subtitle) {
    Clipboard::setText(subtitle.text);
    toolkit::showTransientMessage(this, QStringLiteral("已复制到剪贴板: \n ") + subtitle.text);
}

void VideoPlayerPageState::playVideo(Subtitle subtitle) {
    _session->play(std::move(subtitle));
}

// "定位" and the number dialog ---------------------------------------------------------------

QCoro::Task<> VideoPlayerPageState::_onSearchAutoPressed() {
    const QPointer<VideoPlayerPageState> self = this;
    const std::optional<qint64> remembered = co_await _session->rememberedCue();
    if (!self) co_return;
    if (!remembered) {
        Console::writeLine(QStringLiteral("无记录"));
        co_return;
    }
    _jumpToItem(QString::number(*remembered));
}

void VideoPlayerPageState::_jumpToItem(const QString& text) {
    unfocus();
    Console::writeLine(text);
    if (text.isEmpty()) return;
    // The first cue whose number, written in decimal, is the text exactly; else the top.
    std::size_t position = 0;
    const std::vector<Subtitle>& cues = subtitles();
    for (std::size_t i = 0; i < cues.size(); ++i) {
        if (QString::number(cues[i].index) == text) {
            position = i;
            break;
        }
    }
    // Without animation; the controller keeps the offset within the list.
    listScroller.jumpTo(double(position) * CueListView::kRowHeight);
}

void VideoPlayerPageState::_showDialog() {
    const QPointer<VideoPlayerPageState> self = this;

    auto* input = new QLineEdit();
    input->setObjectName(QStringLiteral("indexInput"));
    input->setText(indexInput);
    input->setPlaceholderText(QStringLiteral("请输入索引号"));
    input->setInputMethodHints(Qt::ImhPreferNumbers);
    input->setFont(toolkit::pixelFont(16));
    connect(input, &QLineEdit::textChanged, this, [this](const QString& text) {
        indexInput = text;
        inputIsEmpty = text.isEmpty();
        build();
    });

    // "确定": an empty input is refused with a message; otherwise log, close, jump.
    auto confirm = [self](toolkit::Route& dialog) {
        if (!self) return;
        if (self->indexInput.isEmpty()) {
            toolkit::showTransientMessage(self, QStringLiteral("请输入数字"));
            return;
        }
        const QString text = self->indexInput;
        Console::writeLine(QStringLiteral("输入的数字: ") + text);
        dialog.close();
        self->_jumpToItem(text);
    };

    toolkit::DialogOptions options;
    options.title = QStringLiteral("提示");
    options.titlePixelSize = 16;
    options.content = input;
    options.actions = {{QStringLiteral("取消"), [](toolkit::Route& dialog) { dialog.close(); }},
                       {QStringLiteral("确定"), confirm}};
    toolkit::showDialog(this, std::move(options));

    // Return in the input acts as "确定" (Escape closes the dialog like "取消").
    connect(input, &QLineEdit::returnPressed, input, [input, confirm] {
        toolkit::Route* dialog = toolkit::Route::of(input);
        if (dialog && !dialog->isClosing()) confirm(*dialog);
    });
}

// Records -----------------------------------------------------------------------------

void VideoPlayerPageState::_showRecordsSheet() {
    const QPointer<VideoPlayerPageState> self = this;
    auto sheet = std::make_shared<QPointer<QWidget>>();
    auto* content = new CustomBottomSheetContent(
        videoFiles,
        // Opening a record: the row's tap has already closed the sheet.
        [self](const FileDataModel& entry) {
            if (self) tessa::unawaited(self->_openRecord(entry));
        },
        [self, sheet](const FileDataModel& entry) {
            if (self) self->_showAlertDialog(*sheet, entry.fileName);
        });
    *sheet = content;
    toolkit::BottomSheetOptions options;
    options.content = content;
    options.heightFactor = kRecordsSheetHeight;
    toolkit::showModalBottomSheet(this, std::move(options));
}

QCoro::Task<> VideoPlayerPageState::_openRecord(FileDataModel entry) {
    const QPointer<VideoPlayerPageState> self = this;
    // The sheet shows what it listed when it opened: its file may be gone by now (deleted from
    // this very sheet). "click_key" must not name a video that is not there.
    const bool there = co_await LessonLibrary::hasVideoOf(entry);
    if (!self) co_return;
    if (!there) {
        _reportUnplayable(entry.videoName);
        co_return;
    }
    co_await _openVideoByName(entry.fileName, entry.videoName, true);
}

void VideoPlayerPageState::_showAlertDialog(QPointer<QWidget> context, QString name) {
    if (name.isEmpty()) return;
    const QPointer<VideoPlayerPageState> self = this;
    // Set while "确定" waits for its deletions: a second press must not start them again.
    auto deleting = std::make_shared<bool>(false);

    toolkit::DialogOptions options;
    options.title = QStringLiteral("提示");
    options.titlePixelSize = 16;
    options.content = toolkit::dialogText(QStringLiteral("确定要删除这条记录吗？"));
    options.actions = {{QStringLiteral("取消"), [](toolkit::Route& dialog) { dialog.close(); }},
                       {QStringLiteral("确定"), [self, name, deleting](toolkit::Route& dialog) {
                            if (*deleting) return;
                            *deleting = true;
                            tessa::unawaited(confirmDeletion(self, QPointer<toolkit::Route>(&dialog), name));
                        }}};
    toolkit::showDialog(context ? context.data() : this, std::move(options));
}

QCoro::Task<> VideoPlayerPageState::deleteFile(QString fileName) {
    return LessonLibrary::deleteFile(std::move(fileName));
}

}  // namespace app::detail
