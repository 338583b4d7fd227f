// Keyboard study on the player page: the keys act as the page's own controls do (the double tap,
// a tap on a cue row, the buttons), so a learner can study without the pointer.
#include <tessa/engine/unawaited.h>

#include <QPointer>

#include "utils/video_player_utils.h"
#include "widget/cue_list.h"
#include "widget/video_player_page.h"
#include "zel_database/src/preference/preference_db.h"

namespace app::detail {

void VideoPlayerPageState::_onStudyKey(StudyKey key) {
    switch (key) {
        case StudyKey::playPause:
            tessa::unawaited(VideoPlayerUtils::playerHandle(VideoPlayerUtils::url()));
            break;
        case StudyKey::previousCue:
            tessa::unawaited(_stepCue(-1));
            break;
        case StudyKey::nextCue:
            tessa::unawaited(_stepCue(1));
            break;
        case StudyKey::replayCue:
            tessa::unawaited(_stepCue(0));
            break;
        case StudyKey::search:
            _showDialog();
            break;
        case StudyKey::locate:
            tessa::unawaited(_onSearchAutoPressed());
            break;
        case StudyKey::import:
            _showImportSheet();
            break;
    }
}

QCoro::Task<> VideoPlayerPageState::_stepCue(int step) {
    QPointer<VideoPlayerPageState> self = this;
    // The cue tapped last for this video, found the way "定位" finds it.
    const QVariant name = co_await ZelPreferenceDBManager::getData(preference_keys::clickKey, QString());
    if (!self) co_return;
    const QVariant stored = co_await ZelPreferenceDBManager::getData(preference_keys::clickKeyFor(name), qint64(0));
    if (!self || subtitles.empty()) co_return;
    std::optional<std::size_t> current;
    if (stored.isValid()) {
        for (std::size_t position = 0; position < subtitles.size(); ++position) {
            if (subtitles[position].index == stored.toLongLong()) {
                current = position;
                break;
            }
        }
    }
    // Nothing tapped yet: only the next cue has a meaning, the first one.
    std::size_t target = 0;
    if (!current) {
        if (step <= 0) co_return;
    } else {
        if (step < 0 && *current == 0) co_return;
        if (step > 0 && *current + 1 >= subtitles.size()) co_return;
        target = std::size_t(std::ptrdiff_t(*current) + step);
    }
    if (auto* list = qobject_cast<CueListView*>(_myListView.data()))
        list->scrollTo(list->cueModel()->index(int(target)), QAbstractItemView::EnsureVisible);
    co_await _handleItemClick(subtitles[target]);
}

}  // namespace app::detail
