// The player page's study modes: the subtitle offset of each video, the stop at every cue, the
// mark on the row of the cue being played, and the study settings sheet.
#include <tessa/engine/unawaited.h>
#include <toolkit/bottom_sheet.h>
#include <toolkit/navigator.h>

#include <QContextMenuEvent>
#include <QMenu>
#include <algorithm>
#include <cstdlib>

#include "player/video_player_utils.h"
#include "widget/cue_list.h"
#include "widget/study_settings_sheet.h"
#include "widget/video_player_page.h"
#include "zel_database/src/preference/preference_db.h"

namespace app::detail {

namespace {

using std::chrono::milliseconds;

// The study settings sheet's share of the window's height.
constexpr double kStudySheetHeight = 0.45;

// The base name the per-video keys are made with: what "click_key" holds, "null" for nothing
// (as the remembered cue's key has it).
QString videoBaseName(const QVariant& clickKeyValue) {
    return clickKeyValue.isValid() ? clickKeyValue.toString() : QStringLiteral("null");
}

}  // namespace

QString VideoPlayerPageState::subtitleOffsetText(milliseconds offset) {
    // In tenths of a second, so the sign is that of the number shown.
    const qint64 tenths = (std::abs(offset.count()) + 50) / 100 * (offset.count() < 0 ? -1 : 1);
    const QString sign = tenths > 0 ? QStringLiteral("+") : tenths < 0 ? QStringLiteral("-") : QString();
    return QStringLiteral("字幕偏移 ") + sign + QString::number(std::abs(tenths) / 10) + QLatin1Char('.') +
           QString::number(std::abs(tenths) % 10) + QStringLiteral(" 秒");
}

QCoro::Task<> VideoPlayerPageState::_shiftSubtitles(std::optional<milliseconds> by) {
    const QPointer<VideoPlayerPageState> self = this;
    const QVariant name = co_await ZelPreferenceDBManager::getData(preference_keys::clickKey, QString());
    if (!self) co_return;
    // A step keeps the scale; back in place is the file's own timing, scale and all.
    SubtitleTiming timing{subtitleOffset, subtitleScale};
    timing.offset = by ? std::clamp(timing.offset + *by, -kMaxSubtitleOffset, kMaxSubtitleOffset) : milliseconds(0);
    tessa::unawaited(ZelPreferenceDBManager::saveData(study_setting_keys::subtitleOffsetFor(videoBaseName(name)),
                                                      qint64(timing.offset.count())));
    if (!by && timing.scale != 1.0) {
        timing.scale = 1.0;
        tessa::unawaited(ZelPreferenceDBManager::saveData(study_setting_keys::subtitleScaleFor(videoBaseName(name)),
                                                          qint64(scaleToMillionths(1.0))));
    }
    toolkit::showTransientMessage(this, subtitleOffsetText(timing.offset));
    _useSubtitleTiming(timing);
}

QCoro::Task<> VideoPlayerPageState::_loadSubtitleOffset(QString name) {
    const QPointer<VideoPlayerPageState> self = this;
    const QVariant stored =
        co_await ZelPreferenceDBManager::getData(study_setting_keys::subtitleOffsetFor(name), qint64(0));
    const QVariant storedScale = co_await ZelPreferenceDBManager::getData(study_setting_keys::subtitleScaleFor(name),
                                                                          qint64(scaleToMillionths(1.0)));
    if (!self) co_return;
    const int max = int(kMaxSubtitleOffset.count());
    const SubtitleTiming timing{milliseconds(StudySettings::valid(stored, 0, -max, max)),
                                scaleFromMillionths(storedScale.toLongLong())};
    if (timing == SubtitleTiming{subtitleOffset, subtitleScale}) co_return;
    _useSubtitleTiming(timing);
}

void VideoPlayerPageState::_updateCueStop() {
    if (!studySettings.stopAtEveryCue || _cueRepeat.cue() || subtitles.empty() || !VideoPlayerUtils::isInitialized() ||
        VideoPlayerUtils::state() != VideoPlayerState::playing)
        return;
    const std::optional<CueStop> next = nextCueStop(subtitles, VideoPlayerUtils::position(), subtitleOffset, _cueStop);
    if (next == _cueStop) return;
    _cueStop = next;
    tessa::unawaited(
        VideoPlayerUtils::pauseAt(next ? std::optional<std::chrono::microseconds>(next->at) : std::nullopt));
    _markPlayingCue();
}

void VideoPlayerPageState::_clearCueStop() {
    if (!_cueStop) return;
    _cueStop.reset();
    tessa::unawaited(VideoPlayerUtils::pauseAt(std::nullopt));
    _markPlayingCue();
}

void VideoPlayerPageState::_markPlayingCue() {
    auto* list = qobject_cast<CueListView*>(_myListView.data());
    if (!list) return;
    int row = -1;
    if (const std::optional<Subtitle>& cue = _cueRepeat.cue()) {
        const auto found = std::find(subtitles.begin(), subtitles.end(), *cue);
        if (found != subtitles.end()) row = int(found - subtitles.begin());
    } else if (_cueStop && _cueStop->row < subtitles.size()) {
        row = int(_cueStop->row);
    }
    if (row == list->playingRow()) return;
    list->setPlayingRow(row);
    // Playing on from cue to cue, the list follows, but only once the row has left the view.
    if (row >= 0 && !_cueRepeat.cue() && studySettings.stopAtEveryCue) {
        const QModelIndex index = list->cueModel()->index(row);
        if (!list->viewport()->rect().contains(list->visualRect(index)))
            list->scrollTo(index, QAbstractItemView::PositionAtTop);
    }
}

void VideoPlayerPageState::_showStudySettingsSheet() {
    const QPointer<VideoPlayerPageState> self = this;
    toolkit::BottomSheetOptions options;
    auto* sheet = new StudySettingsSheet(studySettings, [self](const StudySettings& settings) {
        if (self) self->_applyStudySettings(settings);
    });
    sheet->setOnAlign([self] {
        if (self) tessa::unawaited(self->_alignSubtitles());
    });
    options.content = sheet;
    options.heightFactor = kStudySheetHeight;
    toolkit::showModalBottomSheet(this, options);
}

void VideoPlayerPageState::_applyStudySettings(const StudySettings& settings) {
    studySettings = settings;
    tessa::unawaited(settings.save());
    if (settings.stopAtEveryCue)
        _updateCueStop();
    else
        _clearCueStop();
}

void VideoPlayerPageState::contextMenuEvent(QContextMenuEvent* event) {
    if (!_videoArea || !_videoArea->geometry().contains(event->pos())) {
        event->ignore();
        return;
    }
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("videoAreaMenu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    const QPointer<VideoPlayerPageState> self = this;
    menu->addAction(QStringLiteral("学习设置…"), this, [self] {
        if (self) self->_showStudySettingsSheet();
    });
    menu->popup(event->globalPos());
    event->accept();
}

}  // namespace app::detail
