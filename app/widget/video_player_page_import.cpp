// The player page's media import and opening: the import sheet, the video and subtitle
// imports, the listing of imported files, the restore at start and the opening by name.
#include "widget/video_player_page.h"

namespace app::detail {

QCoro::Task<std::vector<QString>> VideoPlayerPageState::findFilesWithExtension(QString, QString) { co_return {}; }

QCoro::Task<std::vector<FileDataModel>> VideoPlayerPageState::findFilesInAppDocuments(QString) { co_return {}; }

void VideoPlayerPageState::_showImportSheet() {}

QCoro::Task<> VideoPlayerPageState::_changeVideo() { co_return; }

QCoro::Task<> VideoPlayerPageState::_changeVideoSubtitle(QPointer<QWidget>) { co_return; }

QCoro::Task<> VideoPlayerPageState::dealStart() { co_return; }

QCoro::Task<> VideoPlayerPageState::_openVideoByName(QString, QString, bool) { co_return; }

}  // namespace app::detail
