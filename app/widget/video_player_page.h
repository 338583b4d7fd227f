#pragma once

#include <qcoro/qcorotask.h>
#include <toolkit/flat_button.h>
#include <toolkit/scroll_controller.h>

#include <QLabel>
#include <QPointer>
#include <QWidget>
#include <array>
#include <atomic>
#include <memory>
#include <optional>
#include <vector>

#include "study/cue_repeat.h"
#include "study/cue_stops.h"
#include "study/study_settings.h"
#include "study/subtitle_alignment.h"
#include "subtitles/subtitle.h"
#include "widget/align_banner.h"
#include "widget/file_data_model.h"
#include "widget/lock_icon.h"
#include "widget/page_action.h"
#include "widget/video_player_bottom.h"
#include "widget/video_player_top.h"

namespace app {

// The application's only screen: the video area, the cue list (or a tip), four buttons.
class VideoPlayerPage : public QWidget {
    Q_OBJECT
public:
    explicit VideoPlayerPage(QWidget* parent = nullptr);
};

namespace detail {

// The page's state: its fields, its start (constructor), build and removal (destructor).
class VideoPlayerPageState : public QWidget {
    Q_OBJECT
public:
    explicit VideoPlayerPageState(QWidget* parent = nullptr);
    ~VideoPlayerPageState() override;

    // Fields.
    QPointer<QWidget> playerView;
    // Made at the first successful open and kept for the page's life.
    std::shared_ptr<VideoPlayerTop> topBar;
    std::shared_ptr<VideoPlayerBottom> bottomBar;
    std::shared_ptr<LockIcon> lockIcon;
    std::vector<Subtitle> subtitles;
    QPointer<QAbstractScrollArea> _myListView;
    toolkit::ScrollController listScroller;
    bool nightMode = true;
    QString indexInput;
    bool inputIsEmpty = false;
    std::vector<FileDataModel> videoFiles;
    QString videoExtension = QStringLiteral("MP4");
    QString subtitleExtension = QStringLiteral("srt");
    // The study settings as the sheet last set them (a tap reads the store anew).
    StudySettings studySettings;
    // The open video's subtitle offset: its cues play this much later (earlier when negative).
    std::chrono::milliseconds subtitleOffset{0};
    // The open video's subtitle scale: the cues' times in `subtitles` are those of the file
    // multiplied by it (1 but for a file timed for another frame rate).
    double subtitleScale = 1.0;

    static constexpr double kButtonInsetX = 10;
    static constexpr double kButtonInsetBottom = 30;
    static constexpr double kButtonHeight = 36;
    static inline const std::array<QString, 4> kButtonLabels{QStringLiteral("搜索"), QStringLiteral("定位"),
                                                             QStringLiteral("记录"), QStringLiteral("导入")};
    static constexpr std::array<PageAction, 4> kButtonActions{PageAction::search, PageAction::locate,
                                                              PageAction::records, PageAction::import};

    // Measures, in logical pixels.
    QSize _window() const;
    double _width() const { return _window().width(); }
    double _height() const { return _width() * 9 / 16; }
    double buttonWidth() const { return (_window().width() - 35) / 4.0; }

    // Redraws the page from its fields.
    void build();

    QWidget* videoArea() const { return _videoArea; }
    QWidget* subView() const { return _subView; }
    toolkit::FlatButton* button(int index) const { return _buttons.at(index); }

    // The press of the button with that index: its action (the others: nothing).
    QCoro::Task<> _onBtnPress(int index);
    // What a button or a study key asks for.
    QCoro::Task<> _onPageAction(PageAction action);

    // Media import and opening (video_player_page_import.cpp).
    QCoro::Task<std::vector<QString>> findFilesWithExtension(QString directory, QString extension);
    QCoro::Task<std::vector<FileDataModel>> findFilesInAppDocuments(QString extension);
    void _showImportSheet();
    // A path `given` from outside the window (a drop, the command line) stands for the file
    // dialog's answer; without one the dialog asks.
    QCoro::Task<> _changeVideo(std::optional<QString> given = std::nullopt);
    QCoro::Task<> _changeVideoSubtitle(QPointer<QWidget> context, std::optional<QString> given = std::nullopt);
    QCoro::Task<> dealStart();
    QCoro::Task<> _openVideoByName(QString name, QString path, bool remember);

    // Cue navigation and play records (video_player_page_cues.cpp).
    QCoro::Task<> _handleItemClick(Subtitle subtitle);
    void _onItemLongPress(const Subtitle& subtitle);
    // Starts the repeat of `subtitle` with `settings`, a paused video playing from its first seek;
    // it ends any repeat started before it.
    void playVideo(Subtitle subtitle, const StudySettings& settings = {});
    const CueRepeat& cueRepeat() const { return _cueRepeat; }
    // The index of the cue tapped last for the current video, or none. Touches no page, so
    // it may run on after the page is gone.
    static QCoro::Task<std::optional<qint64>> rememberedCue();
    // The cue `step` rows after the one tapped last (0: that cue again), played as a tap plays
    // it. Without a cue tapped before, only a step forward has a meaning: the first cue.
    QCoro::Task<> _stepCue(int step);
    QCoro::Task<> _onSearchAutoPressed();
    void _jumpToItem(const QString& text);
    void _showDialog();
    void _showRecordsSheet();
    // A records row's tap: opens the record, or says that its video cannot be played when the
    // file is gone (and changes nothing else).
    QCoro::Task<> _openRecord(FileDataModel entry);
    void _showAlertDialog(QPointer<QWidget> context, QString name);
    QCoro::Task<> deleteFile(QString fileName);

    // Files from outside the window (video_player_page_outside.cpp): dropped on the page, or
    // named on the command line at start. Videos are imported first, then subtitle files, each
    // through the import sheet's flow; anything else is refused with a message.
    QCoro::Task<> _importFromOutside(QStringList paths);
    // The restore at start (dealStart), then the import of the files the host hands over: the one
    // named on the command line, then those of later starts of the program.
    QCoro::Task<> _start();
    // Imports the files handed over by later starts, one handing after the other, in order.
    QCoro::Task<> _takeOutsideFiles();
    bool _takingOutsideFiles = false;
    bool _moreOutsideFiles = false;

    // The tip shown while there are no cues.
    static QString tipText();

    // Study modes (video_player_page_study.cpp).
    // Moves the open video's cues `by` later (earlier when negative), or back in place without
    // a step; stores the offset for the video and says where it now stands.
    QCoro::Task<> _shiftSubtitles(std::optional<std::chrono::milliseconds> by);
    // The stored offset of the video with base name `name` becomes the page's.
    QCoro::Task<> _loadSubtitleOffset(QString name);
    void _showStudySettingsSheet();
    // A change from the settings sheet: kept, stored at once, and in force for the stops.
    void _applyStudySettings(const StudySettings& settings);
    // The stop at every cue: asks the engine for the stop that playing from where the video
    // stands needs now, when the mode is on, the video plays and no tap's repeat runs.
    void _updateCueStop();
    // Clears the stop asked for, if any.
    void _clearCueStop();
    // The stop asked of the engine now, if any.
    const std::optional<CueStop>& cueStop() const { return _cueStop; }
    // Marks the row of the cue being played: the repeat's, else the one the stop is for.
    void _markPlayingCue();
    // "字幕偏移 +0.3 秒": the offset in seconds with one decimal, signed unless zero.
    static QString subtitleOffsetText(std::chrono::milliseconds offset);
    // The longest offset either way.
    static constexpr std::chrono::milliseconds kMaxSubtitleOffset{60LL * 60 * 1000};

    // Subtitle alignment (video_player_page_align.cpp).
    // Finds the open video's speech, fits its cues to it and offers the correction in the
    // banner; refusals and failures are said in a message, and change nothing.
    QCoro::Task<> _alignSubtitles();
    // Stores `timing` for the video with base name `name` and puts it in force.
    void _applySubtitleTiming(const QString& name, SubtitleTiming timing);
    // Puts `timing` in force for the open video: the cues scaled anew if need be, the rows and
    // the stop moved.
    void _useSubtitleTiming(SubtitleTiming timing);
    // The open video's cues as their file has them; the page shows them scaled.
    void _setSubtitles(std::vector<Subtitle> cues);
    AlignBanner* alignBanner() const { return _alignBanner; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void initState();
    // The open-result handler: shows the delivered view of a video that opened, and says which
    // file could not be played when the open failed.
    void _onVideoInitialized(bool flag, std::unique_ptr<QWidget> view);
    void _reportUnplayable(const QString& path);
    // The lock icon's callback after it flipped `lockState`, and the gesture layer's show/hide.
    void _onLockChanged();
    void visibilityCallback(bool show);
    QWidget* safeAreaPlayerUI();
    QWidget* _buildSubView();
    void layoutChildren();

    // The last open failed: the video area stands still instead of turning its indicator for
    // good. The next open that starts shows the indicator again.
    bool _openFailed = false;
    // The user has been told that the settings cannot be saved.
    bool _saveFailureShown = false;
    CueRepeat _cueRepeat;
    std::optional<CueStop> _cueStop;
    QPointer<QWidget> _videoArea;
    QPointer<QWidget> _subView;
    std::array<toolkit::FlatButton*, 4> _buttons{};
    // The cues of the open video's file, before the scale.
    std::vector<Subtitle> _subtitlesAsFiled;
    QPointer<AlignBanner> _alignBanner;
    // Raised to cancel the alignment running now; none while none runs.
    std::shared_ptr<std::atomic_bool> _alignCancelled;
};

}  // namespace detail
}  // namespace app
