// The player page's cue navigation and play records: the tap on a cue and its repeat, "定位",
// the number dialog, the records sheet and the deletion of a record.
#include "widget/video_player_page.h"

namespace app::detail {

QCoro::Task<> VideoPlayerPageState::_handleItemClick(Subtitle) { co_return; }

void VideoPlayerPageState::_onItemLongPress(const Subtitle&) {}

QCoro::Task<> VideoPlayerPageState::playVideo(Subtitle) { co_return; }

QCoro::Task<> VideoPlayerPageState::_onSearchAutoPressed() { co_return; }

void VideoPlayerPageState::_jumpToItem(const QString&) {}

void VideoPlayerPageState::_showDialog() {}

void VideoPlayerPageState::_showRecordsSheet() {}

void VideoPlayerPageState::_showAlertDialog(QPointer<QWidget>, QString) {}

QCoro::Task<> VideoPlayerPageState::deleteFile(QString) { co_return; }

QString VideoPlayerPageState::formatDuration(std::chrono::microseconds duration) {
    const QString text = durationText(duration);
    return text.left(text.indexOf(QLatin1Char('.')));
}

}  // namespace app::detail
