// The player page's study modes, as the session has them: the cues and the row being played in
// the list, the session's messages, the alignment's bar, and the study settings sheet.
#include <tessa/engine/unawaited.h>
#include <toolkit/bottom_sheet.h>
#include <toolkit/navigator.h>

#include <QContextMenuEvent>
#include <QMenu>

#include "widget/cue_list.h"
#include "widget/study_settings_sheet.h"
#include "widget/video_player_page.h"

namespace app::detail {

namespace {

// The study settings sheet's share of the window's height.
constexpr double kStudySheetHeight = 0.45;

}  // namespace

void VideoPlayerPageState::_followSession() {
    // The rows show the new cues or times.
    connect(_session, &StudySession::cuesChanged, this, [this] { build(); });
    connect(_session, &StudySession::playingRowChanged, this, &VideoPlayerPageState::_markPlayingCue);
    // A study key's step brings its row into view.
    connect(_session, &StudySession::stepped, this, [this](int row) {
        if (auto* list = qobject_cast<CueListView*>(_myListView.data()))
            list->scrollTo(list->cueModel()->index(row), QAbstractItemView::EnsureVisible);
    });
    connect(_session, &StudySession::message, this,
            [this](const QString& text) { toolkit::showTransientMessage(this, text); });
    // The alignment talks through the bar above the buttons, without holding the window.
    connect(_session, &StudySession::alignmentProgress, this, [this](double fraction) {
        const QPointer<StudySession> session = _session;
        _alignBanner->showProgress(fraction, [session] {
            if (session) session->cancelAlignment();
        });
        layoutChildren();
    });
    connect(_session, &StudySession::alignmentOffered, this, [this](const QString& question) {
        const QPointer<StudySession> session = _session;
        _alignBanner->showQuestion(question,
                                   [session] {
                                       if (session) session->acceptAlignment();
                                   },
                                   {});
        layoutChildren();
    });
    connect(_session, &StudySession::alignmentEnded, _alignBanner, &QWidget::hide);
}

void VideoPlayerPageState::_markPlayingCue(int row, bool playingOn) {
    auto* list = qobject_cast<CueListView*>(_myListView.data());
    if (!list || row == list->playingRow()) return;
    list->setPlayingRow(row);
    // Playing on from cue to cue, the list follows, but only once the row has left the view.
    if (playingOn) {
        const QModelIndex index = list->cueModel()->index(row);
        if (!list->viewport()->rect().contains(list->visualRect(index)))
            list->scrollTo(index, QAbstractItemView::PositionAtTop);
    }
}

void VideoPlayerPageState::_showStudySettingsSheet() {
    const QPointer<StudySession> session = _session;
    toolkit::BottomSheetOptions options;
    auto* sheet = new StudySettingsSheet(_session->settings(), [session](const StudySettings& settings) {
        if (session) session->applySettings(settings);
    });
    sheet->setOnAlign([session] {
        if (session) tessa::unawaited(session->align());
    });
    options.content = sheet;
    options.heightFactor = kStudySheetHeight;
    toolkit::showModalBottomSheet(this, options);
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
