#pragma once

#include <qcoro/qcorotask.h>
#include <toolkit/flat_button.h>
#include <toolkit/scroll_controller.h>

#include <QLabel>
#include <QPointer>
#include <QWidget>
#include <array>
#include <memory>
#include <optional>
#include <vector>

#include "lessons/file_data_model.h"
#include "lessons/lesson_files.h"
#include "study/study_session.h"
#include "subtitles/subtitle.h"
#include "widget/align_banner.h"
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
    QPointer<QAbstractScrollArea> _myListView;
    toolkit::ScrollController listScroller;
    bool nightMode = true;
    QString indexInput;
    bool inputIsEmpty = false;
    std::vector<FileDataModel> videoFiles;
    QString videoExtension = kVideoExtension;
    QString subtitleExtension = kSubtitleExtension;

    // The open lesson: its cues, timing and settings, and what the user does with them. The
    // page draws it.
    StudySession& session() const { return *_session; }
    // The cues shown in the list.
    const std::vector<Subtitle>& subtitles() const { return _session->cues(); }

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

    // Media import and opening (video_player_page_import.cpp): the page picks, shows, opens and
    // tells the user; the lesson library does the file work. The two listings are the library's.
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
    // A tap on a cue row: the session remembers and repeats it.
    void _handleItemClick(Subtitle subtitle);
    void _onItemLongPress(const Subtitle& subtitle);
    // The repeat of `subtitle`, as a tap plays it; it ends any repeat started before it.
    void playVideo(Subtitle subtitle);
    QCoro::Task<> _onSearchAutoPressed();
    void _jumpToItem(const QString& text);
    void _showDialog();
    void _showRecordsSheet();
    // A records row's tap: opens the record, or says that its video cannot be played when the
    // file is gone (and changes nothing else).
    QCoro::Task<> _openRecord(FileDataModel entry);
    void _showAlertDialog(QPointer<QWidget> context, QString name);
    // The library's deletion of one file of the documents folder.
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

protected:
    void resizeEvent(QResizeEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void initState();
    // What a button or a study key asks for.
    QCoro::Task<> _onPageAction(PageAction action);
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
    // Study modes (video_player_page_study.cpp): what the session changes, drawn.
    void _followSession();
    // Marks the row of the cue being played; playing on from cue to cue, the list follows it.
    void _markPlayingCue(int row, bool playingOn);
    void _showStudySettingsSheet();

    // The last open failed: the video area stands still instead of turning its indicator for
    // good. The next open that starts shows the indicator again.
    bool _openFailed = false;
    // The user has been told that the settings cannot be saved.
    bool _saveFailureShown = false;
    StudySession* _session;
    QPointer<QWidget> _videoArea;
    QPointer<QWidget> _subView;
    std::array<toolkit::FlatButton*, 4> _buttons{};
    QPointer<AlignBanner> _alignBanner;
};

}  // namespace detail
}  // namespace app
