#include "widget/video_player_page.h"

#include <tessa/engine/unawaited.h>
#include <toolkit/circular_progress_indicator.h>
#include <toolkit/colors.h>
#include <toolkit/display_settings.h>
#include <toolkit/navigator.h>

#include <QFileInfo>
#include <QPainter>
#include <QResizeEvent>
#include <QVBoxLayout>
#include <cmath>

#include "lessons/lesson_library.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "player/lock_state.h"
#include "player/video_player_utils.h"
#include "widget/cue_list.h"
#include "widget/study_keys.h"
#include "widget/video_player_gestures.h"
#include "zel_database/src/preference/preference_db.h"

namespace app {

VideoPlayerPage::VideoPlayerPage(QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new detail::VideoPlayerPageState(this));
}

namespace detail {

namespace {
// The subtitle offset keys' steps: ] and [, and with Shift.
constexpr std::chrono::milliseconds kSubtitleStep{100};
constexpr std::chrono::milliseconds kSubtitleLongStep{1000};

QString placeholderName(bool opening) {
    return opening ? QStringLiteral("videoPlaceholder") : QStringLiteral("videoUnavailable");
}

// The translucent fill shown while no video is there: with a turning indicator while one opens,
// still when the last open failed.
QWidget* makeVideoPlaceholder(bool opening) {
    auto* fill = new QWidget();
    fill->setObjectName(placeholderName(opening));
    fill->setAutoFillBackground(true);
    QPalette palette = fill->palette();
    palette.setColor(QPalette::Window, toolkit::colors::black26);
    fill->setPalette(palette);
    if (!opening) return fill;
    auto* layout = new QVBoxLayout(fill);
    layout->addWidget(new toolkit::CircularProgressIndicator(toolkit::colors::lightBlue), 0, Qt::AlignCenter);
    return fill;
}

// The cue list of the session's cues. The same list is kept from build to build, so its scroll
// position stays; it only takes the cues anew when they changed. No list while there are none.
QAbstractScrollArea* buildCueList(VideoPlayerPageState& state) {
    const StudySession& session = state.session();
    if (session.cues().empty()) return state._myListView;
    auto* list = qobject_cast<CueListView*>(state._myListView.data());
    if (!list) {
        list = new CueListView(&state);
        list->hide();
        QPointer<VideoPlayerPageState> page = &state;
        QObject::connect(list, &CueListView::tapped, &state, [page, list](int row) {
            if (!page || row >= int(list->cueModel()->subtitles().size())) return;
            page->_handleItemClick(list->cueModel()->subtitles()[std::size_t(row)]);
        });
        QObject::connect(list, &CueListView::longPressed, &state, [page, list](int row) {
            if (!page || row >= int(list->cueModel()->subtitles().size())) return;
            page->_onItemLongPress(list->cueModel()->subtitles()[std::size_t(row)]);
        });
        state.listScroller.attach(list);
    }
    list->setOffset(session.timing().offset);
    list->setSubtitles(session.cues());
    list->setPlayingRow(session.playingRow());
    return list;
}
}  // namespace

VideoPlayerPageState::VideoPlayerPageState(QWidget* parent) : QWidget(parent), _session(new StudySession(this)) {
    // The buttons first: the restore that initState starts may rebuild the page before it waits.
    for (int index = 0; index < int(_buttons.size()); ++index) {
        auto* button = new toolkit::FlatButton(kButtonLabels[index], this);
        button->setFont(toolkit::pixelFont(14, QFont::Medium));
        connect(button, &toolkit::FlatButton::clicked, this, [this, index] { tessa::unawaited(_onBtnPress(index)); });
        _buttons[index] = button;
    }
    _alignBanner = new AlignBanner(this);
    _followSession();
    initState();
    build();
    new StudyKeys(this, [this](PageAction action) { tessa::unawaited(_onPageAction(action)); });
    setAcceptDrops(true);
}

VideoPlayerPageState::~VideoPlayerPageState() {
    // The session goes first: nothing it says may reach a page being taken down, and its
    // listeners go before the controller is disposed of.
    delete _session;
    VideoPlayerUtils::removeInitializedListener(this);
    VideoPlayerUtils::dispose();
}

void VideoPlayerPageState::initState() {
    // Night mode from the hour at start, once: white from 07:00 to 17:59, black otherwise.
    const int hour = Clock::now().time().hour();
    if (hour >= 7 && hour <= 17) nightMode = false;
    // Settings that cannot be saved would lose every change without a word: say so once (the
    // console reports each failure).
    ZelPreferenceDBManager::onSaveFailed(this, [this](const QString& reason) {
        if (_saveFailureShown) return;
        _saveFailureShown = true;
        toolkit::showTransientMessage(this, QStringLiteral("设置无法保存: ") + reason);
    });
    // Settings that could not be read are gone from here on: say which (the store reads its file
    // once, so this is said once).
    ZelPreferenceDBManager::onReadFailed(this, [this](const QString& reason) {
        toolkit::showTransientMessage(this, QStringLiteral("设置无法读取: ") + reason);
    });
    // Open results are subscribed to before the restore starts one, with this state as the key.
    VideoPlayerUtils::initializedListener(
        this, [this](bool flag, std::unique_ptr<QWidget> view) { _onVideoInitialized(flag, std::move(view)); });
    // The restore of the last video and its cues (dealStart); a video named on the command line
    // is imported once that is done, so it is the one that stays open.
    tessa::unawaited(_start());
}

void VideoPlayerPageState::_onVideoInitialized(bool flag, std::unique_ptr<QWidget> view) {
    // A failed open leaves the page as it is, but says so: the indicator would otherwise turn
    // for good with no word of why.
    if (!flag) {
        _reportUnplayable(VideoPlayerUtils::openingUrl());
        return;
    }
    _openFailed = false;
    // The top bar, lock icon and bottom bar, made once for the page's life.
    if (!topBar) topBar = std::make_shared<VideoPlayerTop>();
    if (!lockIcon) {
        const QPointer<VideoPlayerPageState> self = this;
        lockIcon = std::make_shared<LockIcon>([self] {
            if (self) self->_onLockChanged();
        });
    }
    if (!bottomBar) bottomBar = std::make_shared<VideoPlayerBottom>();
    // The video, in a box that keeps its aspect ratio. The view it replaces leaves the video
    // area at the rebuild below.
    playerView = view.release();
    // Unsubscribed in the destructor, so the page is still mounted here.
    build();
}

void VideoPlayerPageState::_reportUnplayable(const QString& path) {
    Console::writeLine(QStringLiteral("无法播放: ") + path);
    toolkit::showTransientMessage(this, QStringLiteral("无法播放: ") + QFileInfo(path).fileName());
    // Only an area still waiting for this open stops turning; a video shown meanwhile stays.
    if (playerView) return;
    _openFailed = true;
    build();
}

void VideoPlayerPageState::_onLockChanged() {
    if (topBar && topBar->opacityCallback) topBar->opacityCallback(!lockState);
    if (bottomBar && bottomBar->opacityCallback) bottomBar->opacityCallback(!lockState);
}

void VideoPlayerPageState::visibilityCallback(bool show) {
    // A bar not yet placed has no callback installed.
    if (topBar && topBar->opacityCallback) topBar->opacityCallback(show);
    if (lockIcon && lockIcon->opacityCallback) lockIcon->opacityCallback(show);
    if (bottomBar && bottomBar->opacityCallback) bottomBar->opacityCallback(show);
}

QSize VideoPlayerPageState::_window() const {
    const QWidget* w = window();
    return w ? w->size() : size();
}

void VideoPlayerPageState::build() {
    // The cue list first: the sub view places it.
    _myListView = buildCueList(*this);
    const QColor face = nightMode ? toolkit::colors::black : toolkit::colors::white;
    for (toolkit::FlatButton* button : _buttons) button->setColors(toolkit::colors::lightBlue, face);

    QWidget* area = safeAreaPlayerUI();
    if (area != _videoArea) {
        delete _videoArea;
        _videoArea = area;
        _videoArea->setParent(this);
        _videoArea->show();
    }
    QWidget* sub = _buildSubView();
    if (sub != _subView) {
        delete _subView;
        _subView = sub;
        _subView->setParent(this);
        _subView->show();
    }
    layoutChildren();
    update();
}

QWidget* VideoPlayerPageState::safeAreaPlayerUI() {
    if (!playerView) {
        const bool opening = !_openFailed;
        if (_videoArea && _videoArea->objectName() == placeholderName(opening)) return _videoArea;
        return makeVideoPlaceholder(opening);
    }
    // The video inside the gesture layer, with the bars and the lock icon over it. The layer is
    // made anew when the area turns from the indicator to a video and handed its children again
    // at every other build, so the video view and the bars' widgets live on.
    std::vector<toolkit::ViewPtr> children{toolkit::viewOfWidget(playerView), topBar, lockIcon, bottomBar};
    if (auto* gestures = qobject_cast<VideoPlayerGestures*>(_videoArea.data())) {
        gestures->children = std::move(children);
        gestures->rebuild();
        return gestures;
    }
    const QPointer<VideoPlayerPageState> self = this;
    return new VideoPlayerGestures(std::move(children), [self](bool show) {
        if (self) self->visibilityCallback(show);
    });
}

QString VideoPlayerPageState::tipText() {
    return QStringList{QStringLiteral("提示："),
                       QStringLiteral(" - 视频与字幕名必须保持一致～ "),
                       QStringLiteral(" - 点击导入，先导入视频，再导入字幕～ "),
                       QStringLiteral(" - 联系作者 "),
                       QStringLiteral(" ☞ 邮箱：tessa.player@example.com"),
                       QStringLiteral(" ☞ 微博：@TessaPlayer")}
        .join(QLatin1Char('\n'));
}

QWidget* VideoPlayerPageState::_buildSubView() {
    if (!subtitles().empty() && _myListView) return _myListView;
    if (_subView && _subView->objectName() == QLatin1String("tipText")) return _subView;
    auto* tip = new QLabel(tipText());
    tip->setObjectName(QStringLiteral("tipText"));
    tip->setTextFormat(Qt::PlainText);
    tip->setAlignment(Qt::AlignCenter);
    tip->setFont(toolkit::pixelFont(13));
    QPalette palette = tip->palette();
    palette.setColor(QPalette::WindowText, toolkit::colors::grey);
    tip->setPalette(palette);
    return tip;
}

void VideoPlayerPageState::layoutChildren() {
    const double w = width();
    const double h = height();
    const double videoHeight = w * 9 / 16;
    if (_videoArea) _videoArea->setGeometry(0, 0, int(w), int(std::round(videoHeight)));

    const double bw = (w - 35) / 4.0;
    const double gap = (w - 2 * kButtonInsetX - 4 * bw) / 3.0;
    const double buttonTop = h - kButtonInsetBottom - kButtonHeight;
    for (int i = 0; i < int(_buttons.size()); ++i) {
        const double left = kButtonInsetX + i * (bw + gap);
        _buttons[i]->setGeometry(
            QRect(QPoint(int(std::round(left)), int(std::round(buttonTop))),
                  QPoint(int(std::round(left + bw)) - 1, int(std::round(buttonTop + kButtonHeight)) - 1)));
    }
    if (_subView) {
        const int top = int(std::round(videoHeight));
        _subView->setGeometry(0, top, int(w), std::max(0, int(std::round(buttonTop)) - top));
    }
    // The alignment's bar sits on the foot of the list, just above the buttons.
    if (_alignBanner) {
        const int height = _alignBanner->heightForWidth(int(w)) > 0 ? _alignBanner->heightForWidth(int(w))
                                                                    : _alignBanner->sizeHint().height();
        _alignBanner->setGeometry(0, int(std::round(buttonTop)) - 8 - height, int(w), height);
        _alignBanner->raise();
    }
}

void VideoPlayerPageState::resizeEvent(QResizeEvent*) {
    layoutChildren();
}

void VideoPlayerPageState::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), nightMode ? toolkit::colors::black : toolkit::colors::white);
}

QCoro::Task<> VideoPlayerPageState::_onBtnPress(int index) {
    if (index < 0 || index >= int(kButtonActions.size())) co_return;
    co_await _onPageAction(kButtonActions[std::size_t(index)]);
}

QCoro::Task<> VideoPlayerPageState::_onPageAction(PageAction action) {
    QPointer<VideoPlayerPageState> self = this;
    switch (action) {
        case PageAction::search:
            _showDialog();
            break;
        case PageAction::locate:
            tessa::unawaited(_onSearchAutoPressed());
            break;
        case PageAction::records: {
            // The sheet lists the videos there are now, not those of its last showing.
            std::vector<FileDataModel> files = co_await LessonLibrary::records();
            if (!self) co_return;
            videoFiles = std::move(files);
            _showRecordsSheet();
            break;
        }
        case PageAction::import:
            _showImportSheet();
            break;
        case PageAction::playPause:
            tessa::unawaited(VideoPlayerUtils::playerHandle(VideoPlayerUtils::url()));
            break;
        case PageAction::previousCue:
            tessa::unawaited(_session->step(-1));
            break;
        case PageAction::nextCue:
            tessa::unawaited(_session->step(1));
            break;
        case PageAction::replayCue:
            tessa::unawaited(_session->step(0));
            break;
        case PageAction::subtitlesLater:
            _session->shift(kSubtitleStep);
            break;
        case PageAction::subtitlesEarlier:
            _session->shift(-kSubtitleStep);
            break;
        case PageAction::subtitlesMuchLater:
            _session->shift(kSubtitleLongStep);
            break;
        case PageAction::subtitlesMuchEarlier:
            _session->shift(-kSubtitleLongStep);
            break;
        case PageAction::subtitlesInPlace:
            _session->shift(std::nullopt);
            break;
        case PageAction::studySettings:
            _showStudySettingsSheet();
            break;
        case PageAction::alignSubtitles:
            tessa::unawaited(_session->align());
            break;
    }
}

}  // namespace detail
}  // namespace app
