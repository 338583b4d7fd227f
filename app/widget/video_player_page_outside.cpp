// Files that reach the player page from outside its window: dropped on it, or named on the
// command line (the file manager's "open with"). Each goes through the import sheet's own flow,
// its path standing for the file dialog's answer, so the same console lines, keys and copy rules
// apply.
#include <tessa/engine/unawaited.h>
#include <toolkit/completer.h>
#include <toolkit/navigator.h>

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <memory>

#include "lessons/lesson_library.h"
#include "lessons/outside_file_check.h"
#include "platform/outside_files.h"
#include "player/video_player_utils.h"
#include "widget/video_player_page.h"

namespace app::detail {

namespace {

// Completes with the controller's open result for `path`, or with that of a newer open that
// replaced it. Subscribed before that open starts, so the result cannot slip by. Only the newest
// open reports: a result that comes before this open started is an earlier one's (the video
// before, still opening on a slow machine) and is not taken for it.
class OpenResultOf {
public:
    explicit OpenResultOf(QString path) : _path(std::move(path)) {
        toolkit::Completer<> done = _done;
        VideoPlayerUtils::initializedListener(
            _key.get(), [done, path = _path, started = _started](bool, std::unique_ptr<QWidget>) mutable {
                if (*started || VideoPlayerUtils::openingUrl() == path) done.complete();
            });
    }
    ~OpenResultOf() { VideoPlayerUtils::removeInitializedListener(_key.get()); }
    // The open of `path` has been asked for: every result from now on is its own or a newer one's.
    // Whether there is one to wait for: none when the open was never started or was replaced.
    bool started() {
        *_started = true;
        return VideoPlayerUtils::openingUrl() == _path;
    }
    toolkit::Future<> future() const { return _done.future(); }

private:
    QString _path;
    std::shared_ptr<bool> _started = std::make_shared<bool>(false);
    std::unique_ptr<int> _key = std::make_unique<int>(0);
    toolkit::Completer<> _done;
};

}  // namespace

QCoro::Task<> VideoPlayerPageState::_start() {
    QPointer<VideoPlayerPageState> self = this;
    // What copies of a killed player left in the documents folder goes first.
    co_await LessonLibrary::removeLeftovers();
    if (!self) co_return;
    co_await dealStart();
    if (!self) co_return;
    // The file named on this program's command line comes first (the host hands it over like
    // a later start's), then those handed over while it was imported, and from now on.
    OutsideFiles::listen(this, [this] { tessa::unawaited(_takeOutsideFiles()); });
    co_await _takeOutsideFiles();
}

QCoro::Task<> VideoPlayerPageState::_takeOutsideFiles() {
    QPointer<VideoPlayerPageState> self = this;
    if (_takingOutsideFiles) {  // the import under way takes them once it is done
        _moreOutsideFiles = true;
        co_return;
    }
    _takingOutsideFiles = true;
    do {
        _moreOutsideFiles = false;
        const QStringList paths = co_await OutsideFiles::take();
        if (!self) co_return;
        if (!paths.isEmpty()) co_await _importFromOutside(paths);
        if (!self) co_return;
    } while (_moreOutsideFiles);
    _takingOutsideFiles = false;
}

QCoro::Task<> VideoPlayerPageState::_importFromOutside(QStringList paths) {
    QPointer<VideoPlayerPageState> self = this;
    const SortedOutsideFiles sorted = sortOutsideFiles(paths);
    const QStringList& videos = sorted.videos;
    if (!sorted.refused.isEmpty()) toolkit::showTransientMessage(this, outsideRefusalText(sorted.refused));

    for (qsizetype i = 0; i < videos.size(); ++i) {
        if (i + 1 < videos.size()) {
            co_await _changeVideo(videos[i]);
        } else {
            // The subtitle imports need the video open, this call's and those a later drop or a
            // later start of the program brings: wait for its open result first.
            OpenResultOf opened(videos[i]);
            co_await _changeVideo(videos[i]);
            if (opened.started()) {
                auto result = opened.future();
                co_await result;
            }
        }
        if (!self) co_return;
    }
    for (const QString& path : sorted.subtitleFiles) {
        co_await _changeVideoSubtitle(this, path);
        if (!self) co_return;
    }
}

void VideoPlayerPageState::dragEnterEvent(QDragEnterEvent* event) {
    if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void VideoPlayerPageState::dropEvent(QDropEvent* event) {
    // What is not a local file (a link from a browser) is refused with the rest.
    QStringList paths;
    for (const QUrl& url : event->mimeData()->urls()) paths << (url.isLocalFile() ? url.toLocalFile() : url.toString());
    event->acceptProposedAction();
    tessa::unawaited(_importFromOutside(paths));
}

}  // namespace app::detail
