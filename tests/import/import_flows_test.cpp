// The import sheet, the video and subtitle imports, the restore at start and the opening by
// name, step for step, against scripted seams.
#include <tessa/engine/unawaited.h>
#include <toolkit/bottom_sheet.h>
#include <toolkit/circular_progress_indicator.h>

#include <QAbstractButton>
#include <QDateTime>
#include <QTest>
#include <cerrno>
#include <cstring>

#include "import_fixture.h"
#include "widget/file_sheet_content.h"
#include "widget/video_player_bottom.h"
#include "widget/video_player_gestures.h"

namespace import_test {
namespace {

using app::EasyLoading;
using app::VideoPlayerUtils;
using app::preference_keys::clickKey;
using app::preference_keys::videoKey;

// Drives the player page through its real entry points and compares what it leaves behind: console
// lines, preference keys, files in the documents directory, the open video and the shown message.
// A test prepares files and keys, opens the page, puts the file dialog's result in answers and
// runs one of the page's tasks; asked then tells which extensions the dialog was opened for. What
// may settle after a task has ended is polled with runUntil. This helper opens the sheet by its
// button and waits for its resting place: 240 high in a window of 800, so its top is at 560. On a
// timeout the result may be null, so callers assert it.
app::FileSheetContent* openSheet(VideoPlayerPageState* page) {
    QTest::mouseClick(page->button(3), Qt::LeftButton);
    app::FileSheetContent* sheet = nullptr;
    testing_support::runUntil([&] {
        sheet = page->window()->findChild<app::FileSheetContent*>();
        // Up and still: its entrance is over.
        return sheet && sheet->isVisible() && !toolkit::Route::of(sheet)->isClosing() &&
               sheet->mapTo(page->window(), QPoint(0, 0)).y() == 560;
    });
    return sheet;
}

using ImportSheet = ImportFixture;

TEST_F(ImportSheet, ListsItsTwoRowsAndItsCloseCrossChangesNothing) {
    openPage();
    app::FileSheetContent* sheet = openSheet(page);
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->options, (QStringList{"导入视频", "导入字幕"}));
    // 30 % of the window's height.
    EXPECT_NEAR(sheet->height(), 240, 1);
    // Fetched from the page, not from the sheet, because the sheet goes away with its route while
    // the navigator is still needed.
    auto* navigator = toolkit::Navigator::of(page);
    QTest::mouseClick(sheet->closeButton(), Qt::LeftButton);
    EXPECT_TRUE(testing_support::runUntil([&] { return navigator->routes().empty(); }, 2000));
    // Closing by the cross must not open a file dialog, whatever row was offered.
    EXPECT_TRUE(asked.isEmpty());
    EXPECT_TRUE(overlayGone());
}

TEST_F(ImportSheet, ARowClosesTheSheetAndStartsItsImport) {
    openPage();
    // A cancelled dialog ends the import early, so this test stays with the sheet and the start of
    // the import and needs no video.
    answers = {std::nullopt};
    app::FileSheetContent* sheet = openSheet(page);
    ASSERT_NE(sheet, nullptr);
    auto* navigator = toolkit::Navigator::of(page);
    QTest::mouseClick(sheet->row(0), Qt::LeftButton);
    // Both conditions are awaited together: the order in which the sheet leaves and the dialog is
    // asked for is not part of what is checked.
    EXPECT_TRUE(testing_support::runUntil([&] { return navigator->routes().empty() && !asked.isEmpty(); }, 2000));
    EXPECT_EQ(asked, QStringList{"MP4"});
    EXPECT_TRUE(testing_support::runUntil(overlayGone, 2000));

    // "导入字幕" with no video open: only the transient message.
    sheet = openSheet(page);
    ASSERT_NE(sheet, nullptr);
    QTest::mouseClick(sheet->row(1), Qt::LeftButton);
    ASSERT_TRUE(testing_support::runUntil([&] { return navigator->currentMessage() != nullptr; }, 2000));
    // The message widget may be a label itself or hold one inside, and either will do.
    EXPECT_TRUE(navigator->currentMessage()->findChild<QLabel*>() ||
                qobject_cast<QLabel*>(navigator->currentMessage()));
    // Still the one entry from the first row: the subtitle import gave up before it reached the
    // file dialog.
    EXPECT_EQ(asked, QStringList{"MP4"});
    EXPECT_TRUE(overlayGone());
}

using VideoImport = ImportFixture;

// One import of file, with the remembered list before and after it. The list holds names without
// the extension, and its order counts: the newest import stands last.
struct VideoCase {
    const char* name;
    QStringList videoKeyBefore;  // empty: absent
    QString file;
    QStringList videoKeyAfter;
};

class VideoImportKeys : public ImportFixture, public ::testing::WithParamInterface<VideoCase> {};

TEST_P(VideoImportKeys, CopiesRemembersAndRebuilds) {
    const VideoCase& c = GetParam();
    // Stored before the page opens, so that the page meets it from its start. An empty list is not
    // stored at all, which covers the very first import, when the key does not exist.
    if (!c.videoKeyBefore.isEmpty()) store(videoKey, c.videoKeyBefore);
    openPage();
    const QString path = picked(c.file);
    answers = {path};
    run(page->_changeVideo());

    const QString target = documents + QLatin1Char('/') + c.file;
    // Both files are read back: the import copies and must not move or alter the user's own file.
    EXPECT_EQ(readFile(target), "video bytes");
    EXPECT_EQ(readFile(path), "video bytes");
    // The filter keeps the lines that begin with one of the import's three words, so other output
    // does not disturb the comparison. Comparing whole lists also fixes the order and rules out an
    // additional error line.
    EXPECT_EQ(console.filter(QRegularExpression("^(视频|文件|复制)")),
              (QStringList{"视频路径 " + path + " ", "文件已复制到: " + target}));
    EXPECT_EQ(stored(clickKey, QString()).toString(), app::baseName(c.file));
    EXPECT_EQ(stored(videoKey, QStringList()).toStringList(), c.videoKeyAfter);
    // The video plays from where it was picked.
    EXPECT_TRUE(testing_support::runUntil([&] { return VideoPlayerUtils::url() == path; }));
}

// A name already in the list is taken out and appended: a, Lesson 1, b becomes a, b, Lesson 1.
// Just the last extension is cut, so a.b.MP4 is remembered as a.b. The long names are 251 + 4 =
// 255 and 239 + 4 = 243 bytes; at 243 a temporary name made of a dot, the name, .part- and six
// characters, 13 bytes more, would come to 256 and pass a limit of 255.
INSTANTIATE_TEST_SUITE_P(
    Names, VideoImportKeys,
    ::testing::Values(VideoCase{"First", {}, "Lesson 1.MP4", {"Lesson 1"}},
                      VideoCase{"New", {"a", "b"}, "c.MP4", {"a", "b", "c"}},
                      VideoCase{"AgainMovesToTheEnd", {"a", "Lesson 1", "b"}, "Lesson 1.MP4", {"a", "b", "Lesson 1"}},
                      VideoCase{"SeveralDots", {}, "a.b.MP4", {"a.b"}},
                      VideoCase{"Markup", {}, "<b>x<b>.MP4", {"<b>x<b>"}},
                      VideoCase{"LeadingDashAndQuotes", {}, "-\"第一课\" 'x'.MP4", {"-\"第一课\" 'x'"}},
                      // As long as a name may be: the copy's temporary name is no longer.
                      VideoCase{"NameOf255Bytes", {}, QString(251, 'x') + ".MP4", {QString(251, 'x')}},
                      VideoCase{"NameOf243Bytes", {}, QString(239, 'x') + ".MP4", {QString(239, 'x')}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(VideoImport, ACancelledDialogOnlyDismissesTheOverlay) {
    openPage();
    answers = {std::nullopt};
    std::vector<app::EasyLoadingStatus> statuses;
    EasyLoading::addStatusCallback([&](app::EasyLoadingStatus s) { statuses.push_back(s); });
    run(page->_changeVideo());
    // The callback holds a reference to the local vector, so it has to go before the test returns.
    EasyLoading::removeAllCallbacks();
    EXPECT_EQ(asked, QStringList{"MP4"});
    EXPECT_TRUE(console.filter(QRegularExpression("^(视频|文件|复制)")).isEmpty());
    // An invalid value means that the key is absent, which is stricter than finding an empty name
    // under it.
    EXPECT_FALSE(stored(clickKey, QString()).isValid());
    EXPECT_TRUE(files->copies.isEmpty());
    // No player view was made: a cancel ends the import before anything is opened.
    EXPECT_EQ(page->playerView, nullptr);
}

TEST_F(VideoImport, AFailedCopyWritesNoKeyAndStillPlays) {
    openPage();
    const QString path = picked("Lesson 1.MP4");
    answers = {path};
    // Makes the scripted copy fail with this text, which has to turn up unchanged in the console
    // line below.
    files->copyError = QStringLiteral("FileSystemException: disk full");
    run(page->_changeVideo());
    EXPECT_TRUE(consoleHas("复制文件时出错: FileSystemException: disk full"));
    EXPECT_FALSE(consoleHas("文件已复制到: " + documents + "/Lesson 1.MP4"));
    // The keys name videos that the start looks up in the documents directory. A name without its
    // file there would point to nothing, so a failed copy must leave both keys unwritten.
    EXPECT_FALSE(stored(clickKey, QString()).isValid());
    EXPECT_FALSE(stored(videoKey, QStringList()).isValid());
    // No partial file may stay under the final name either, where a later start would find it.
    EXPECT_FALSE(QFile::exists(documents + "/Lesson 1.MP4"));
    // Playback does not depend on the copy, since it uses the picked path.
    EXPECT_TRUE(testing_support::runUntil([&] { return VideoPlayerUtils::url() == path; }));
}

// The file is kept as imported, and the user is told that it cannot be played: the video area
// stops turning its indicator, and the page stays as it was.
TEST_F(VideoImport, AVideoThatDoesNotOpenIsStillCopiedAndRememberedAndSaysSo) {
    openPage();
    const QString path = picked("broken.MP4", "not a video");
    // The scripted engine refuses this path, whatever the file holds, while copying it works as
    // usual.
    engine.brokenPaths << path;
    answers = {path};
    run(page->_changeVideo());
    EXPECT_EQ(readFile(documents + "/broken.MP4"), "not a video");
    EXPECT_EQ(stored(clickKey, QString()).toString(), "broken");
    EXPECT_TRUE(VideoPlayerUtils::url().isEmpty());
    // The failure to open is reported on its own time, so it is awaited before the message and the
    // video area are looked at. The console gets the full path, the user just the file name.
    ASSERT_TRUE(testing_support::runUntil([&] { return consoleHas("无法播放: " + path); }));
    EXPECT_EQ(message(), "无法播放: broken.MP4");
    EXPECT_EQ(page->videoArea()->objectName(), "videoUnavailable");
    EXPECT_EQ(page->videoArea()->findChildren<QWidget*>().size(), 0) << "something still turns there";

    // The next open turns the indicator again until its video shows.
    const QString good = picked("good.MP4");
    answers = {good};
    // Holds the player back in its initialization until releaseInitialize, so that the state in
    // between can be observed.
    engine.slowPaths << good;
    run(page->_changeVideo());
    // The refused video counts as a player too. Asserting two makes sure that lastId below means
    // the good one.
    ASSERT_EQ(engine.players.size(), 2);
    EXPECT_EQ(page->videoArea()->objectName(), "videoPlaceholder");
    engine.releaseInitialize(engine.lastId());
    ASSERT_TRUE(testing_support::runUntil([&] { return VideoPlayerUtils::url() == good; }));
    EXPECT_EQ(page->videoArea()->objectName(), QString());
}

TEST_F(VideoImport, ImportingAFileOfTheDocumentsDirectoryKeepsIt) {
    openPage();
    const QString path = documents + "/Lesson 1.MP4";
    writeFile(path, "the only copy");
    // The same file spelled another way. A plain comparison of the two paths would take them for
    // different files, and copying a file onto itself can empty it.
    answers = {documents + "/./Lesson 1.MP4"};
    run(page->_changeVideo());
    EXPECT_EQ(readFile(path), "the only copy");
    // The usual success line appears, with the target path in its plain spelling and not as it was
    // picked.
    EXPECT_TRUE(consoleHas("文件已复制到: " + documents + "/Lesson 1.MP4"));
    EXPECT_EQ(stored(clickKey, QString()).toString(), "Lesson 1");
}

TEST_F(VideoImport, TheOverlayIsShownWhileTheDialogIsOpenAndDismissedTwice) {
    openPage();
    bool shownWhilePicking = false;
    // Replaces the scripted answers with a source that looks at the overlay at the very moment the
    // dialog would be up.
    app::FilePicker::setSource([&](QString) -> QCoro::Task<std::optional<QString>> {
        shownWhilePicking = bool(EasyLoading::instance()._container);
        co_return picked("a.MP4");
    });
    std::vector<app::EasyLoadingStatus> statuses;
    EasyLoading::addStatusCallback([&](app::EasyLoadingStatus s) { statuses.push_back(s); });
    run(page->_changeVideo());
    EasyLoading::removeAllCallbacks();
    EXPECT_TRUE(shownWhilePicking);
    // However many dismissals, one is reported.
    EXPECT_EQ(std::count(statuses.begin(), statuses.end(), app::EasyLoadingStatus::dismiss), 1);
}

// True when the video area is the gesture widget of an open video and nothing inside it still
// turns. A placeholder fails the cast, which then gives null.
bool showsTheVideoWithItsControls(VideoPlayerPageState* page) {
    return qobject_cast<app::VideoPlayerGestures*>(page->videoArea()) &&
           page->videoArea()->findChildren<toolkit::CircularProgressIndicator*>().isEmpty();
}

// A path that is no regular file, and the function that creates it there, since the kinds are made
// by different means.
struct SpecialVideoCase {
    const char* name;
    QString fileName;
    std::function<void(const QString& path)> make;
};

class VideoImportOfSpecialFiles : public ImportFixture, public ::testing::WithParamInterface<SpecialVideoCase> {};

// A FIFO would hold the open and the copy for good, a device would be copied until the disk is
// full: neither is imported, the user is told, and the video that plays stays as it was.
TEST_P(VideoImportOfSpecialFiles, IsRefusedAndNothingChanges) {
    const SpecialVideoCase& c = GetParam();
    openPage();
    // A video is imported first, so there is something to lose. The QPointer becomes null if its
    // widget is destroyed, so the comparison further down cannot succeed on a stale address.
    const QPointer<QWidget> view = importShown(picked("a.MP4"));
    const auto players = engine.players.size();
    const QString special = outside + "/" + c.fileName;
    c.make(special);
    // The first import has already written lines of the kind that must be missing below.
    console.clear();

    answers = {special};
    run(page->_changeVideo());
    EXPECT_EQ(message(), "无法导入 " + c.fileName + ": 不是普通文件");
    // Refusal comes before a player is made, so the running one is not replaced.
    EXPECT_EQ(engine.players.size(), players);
    EXPECT_TRUE(testing_support::runUntil([&] { return VideoPlayerUtils::url() == outside + "/a.MP4"; }));
    // The one copy is that of a.MP4.
    EXPECT_EQ(files->copies.size(), 1);
    EXPECT_TRUE(console.filter(QRegularExpression("^(视频|文件|复制)")).isEmpty()) << console.join('\n').toStdString();
    EXPECT_EQ(stored(clickKey, QString()).toString(), "a");
    EXPECT_EQ(stored(videoKey, QStringList()).toStringList(), QStringList{"a"});
    // Hidden entries are listed as well, because a temporary copy begins with a dot.
    EXPECT_EQ(QDir(documents).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{"a.MP4"});
    // The view stays, through the next rebuild too.
    EXPECT_EQ(page->playerView, view);
    // Building again by hand shows that the page's state still holds the video, not merely that
    // the old widgets were left standing.
    page->build();
    EXPECT_TRUE(showsTheVideoWithItsControls(page));
}

// The second case is a link, so the check has to look at what the link leads to and not at the
// link.
INSTANTIATE_TEST_SUITE_P(Kinds, VideoImportOfSpecialFiles,
                         ::testing::Values(SpecialVideoCase{"Fifo", "x.MP4", [](const QString& p) { makeFifo(p); }},
                                           SpecialVideoCase{
                                               "DeviceBehindASymlink", "zero.MP4",
                                               [](const QString& p) { ASSERT_TRUE(QFile::link("/dev/zero", p)); }}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(VideoImport, ACancelledDialogPutsTheVideoAndItsControlsBack) {
    openPage();
    const QPointer<QWidget> view = importShown(picked("a.MP4"));
    answers = {std::nullopt};
    run(page->_changeVideo());
    // The very same widget is expected, not a new view of the same video.
    EXPECT_EQ(page->playerView, view);
    // The rebuild of a subtitle import keeps the video with its controls: no progress indicator.
    answers = {picked("a.srt", kTwoCues)};
    run(page->_changeVideoSubtitle(page));
    EXPECT_EQ(shownCues(), 2);
    EXPECT_TRUE(showsTheVideoWithItsControls(page));
    EXPECT_EQ(page->playerView, view);
}

TEST_F(VideoImport, ACancelledDialogKeepsAVideoThatOpenedMeanwhile) {
    openPage();
    const QPointer<QWidget> before = importShown(picked("a.MP4"));
    const QString other = picked("b.MP4");
    // Putting back the view from before the dialog without looking would bring back that of a.MP4,
    // while b.MP4 is the video that is open.
    app::FilePicker::setSource([other](QString) -> QCoro::Task<std::optional<QString>> {
        // Another video opens while the dialog is up.
        co_await VideoPlayerUtils::playVideo(other);
        co_return std::nullopt;
    });
    run(page->_changeVideo());
    EXPECT_NE(page->playerView, nullptr);
    EXPECT_NE(page->playerView, before);
    EXPECT_EQ(VideoPlayerUtils::url(), other);
    EXPECT_TRUE(showsTheVideoWithItsControls(page));
}

// The total time of the bottom bar: that of the open video, whether the import rebuilt the page
// or not.
QString totalTimeShown(VideoPlayerPageState* page) {
    // Exactly one bar must exist. With none or two, as may happen around a rebuild, the result is
    // empty and a caller that polls goes on waiting.
    const auto bars = page->findChildren<app::detail::VideoPlayerBottomState*>();
    return bars.size() == 1 ? bars.first()->totalTime()->text() : QString();
}

TEST_F(VideoImport, AFailedCopySaysTheVideoWasNotSavedAndTheBarShowsItsLength) {
    openPage();
    // In microseconds, and set before the import because it applies to players made from then on:
    // 10,000,000 is 10 s, shown as /00:10, and 65,000,000 further down is 1 min 5 s, shown as
    // /01:05.
    engine.durationForNewPlayers = 10'000'000;
    importShown(picked("a.MP4"));
    ASSERT_TRUE(testing_support::runUntil([&] { return totalTimeShown(page) == "/00:10"; }))
        << totalTimeShown(page).toStdString();

    engine.durationForNewPlayers = 65'000'000;
    files->copyError =
        QStringLiteral("FileSystemException: Cannot copy file (OS Error: No space left on device, errno = 28)");
    // The error number chooses the words the user sees; the long text goes to the console.
    files->copyOsError = ENOSPC;
    const QString path = picked("b.MP4");
    answers = {path};
    run(page->_changeVideo());
    EXPECT_TRUE(consoleHas("复制文件时出错: " + files->copyError));
    EXPECT_EQ(message(), "视频未保存: 磁盘空间不足");
    EXPECT_TRUE(testing_support::runUntil([&] { return VideoPlayerUtils::url() == path; }));
    EXPECT_TRUE(testing_support::runUntil([&] { return totalTimeShown(page) == "/01:05"; }))
        << totalTimeShown(page).toStdString();
    // The remembered name stays with the last video that was saved, although b.MP4 is the one
    // playing.
    EXPECT_EQ(stored(clickKey, QString()).toString(), "a");
}

TEST_F(VideoImport, AFailedCopySaysWhyInAFewWords) {
    // The error number decides first: EDQUOT shares the wording of a full disk, and ENAMETOOLONG
    // has no wording of its own, so the system's text is used. With 0 there is nothing to look up,
    // and the text of the exception is left.
    const struct {
        int osError;
        QString message;
    } cases[] = {
        {EACCES, "视频未保存: 没有权限"},
        {EROFS, "视频未保存: 磁盘只读"},
        {EDQUOT, "视频未保存: 磁盘空间不足"},
        {ENAMETOOLONG, "视频未保存: " + QString::fromLocal8Bit(std::strerror(ENAMETOOLONG))},
        {0, "视频未保存: FileSystemException: scripted"},  // no system error: the error's own text
    };
    openPage();
    files->copyError = QStringLiteral("FileSystemException: scripted");
    for (const auto& c : cases) {
        files->copyOsError = c.osError;
        answers = {picked("a.MP4")};
        run(page->_changeVideo());
        // The number is printed on failure, as the loop would otherwise not tell which case it
        // was.
        EXPECT_EQ(message(), c.message) << c.osError;
    }
}

using SubtitleImport = ImportFixture;

TEST_F(SubtitleImport, BeforeAnyVideoOnlyTellsToSetOne) {
    openPage();
    run(page->_changeVideoSubtitle(page));
    auto* navigator = toolkit::Navigator::of(page);
    ASSERT_NE(navigator->currentMessage(), nullptr);
    const auto labels = navigator->currentMessage()->findChildren<QLabel*>();
    const auto* own = qobject_cast<QLabel*>(navigator->currentMessage());
    // Reads the text from the message itself if it is a label, else from the first label inside
    // it, and gives an empty text if there is none, so the comparison fails without a crash.
    const QString text = own ? own->text() : (labels.isEmpty() ? QString() : labels.first()->text());
    EXPECT_EQ(text, "请先设视频");
    // The check for an open video comes before the dialog, so the user does not pick a file in
    // vain.
    EXPECT_TRUE(asked.isEmpty());
}

// A subtitle file and what its import leaves. The file is described by sparseSize, fifo or
// contents, looked at in this order; if none is set, the dialog is cancelled.
struct SubtitleCase {
    const char* name;
    QByteArray contents;  // empty: the dialog is cancelled
    qint64 sparseSize;    // > 0: a file of this size, holes only
    int cuesAfter;        // the list held one cue before
    bool copied;
    bool fails;       // the import ends with the parse error
    QString message;  // the transient message; empty: none
    bool fifo = false;
};

class SubtitleImportCases : public ImportFixture, public ::testing::WithParamInterface<SubtitleCase> {};

TEST_P(SubtitleImportCases, ShowsCuesAndCopiesOnlyWhatParses) {
    const SubtitleCase& c = GetParam();
    openPage();
    // Played directly and not imported, so the remembered name stays unset and the check near the
    // end can show that the subtitle import does not write it.
    testing_support::finish(VideoPlayerUtils::playVideo(picked("v.MP4")));
    // A list of one tells the outcomes apart: a good file gives 2, while a failure or a cancel
    // must leave this 1.
    page->session().setCues({app::Subtitle(9, std::chrono::seconds(1), std::chrono::seconds(2), "before")});
    ASSERT_EQ(shownCues(), 1);

    const QString path = outside + "/第一课 x.srt";
    if (c.sparseSize > 0) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // Growing the file by resize sets its length without writing the data, so the case over
        // the limit stays quick.
        ASSERT_TRUE(file.resize(c.sparseSize));
    } else if (c.fifo) {
        makeFifo(path);
    } else if (!c.contents.isEmpty()) {
        writeFile(path, c.contents);
    }
    const bool given = !c.contents.isEmpty() || c.sparseSize > 0 || c.fifo;
    answers = {given ? std::optional<QString>(path) : std::nullopt};
    // The outcome is kept here because some cases end with an error, which has to be looked at and
    // not just awaited.
    auto outcome = run(page->_changeVideoSubtitle(page));

    EXPECT_EQ(asked, QStringList{"srt"});
    EXPECT_EQ(shownCues(), c.cuesAfter);
    // Parsing comes before copying: a file that cannot be shown must not reach the documents
    // directory, where a later start would pick it up.
    EXPECT_EQ(QFile::exists(documents + "/第一课 x.srt"), c.copied);
    EXPECT_EQ(consoleHas("文件已复制到: " + documents + "/第一课 x.srt"), c.copied);
    // A file that does not parse fails the import with its error, after the overlay went; a
    // file over the limit says so.
    EXPECT_EQ(bool(outcome->error), c.fails);
    if (c.sparseSize > 0) {
        EXPECT_TRUE(tessa::describeError(outcome->error).contains("too large (over 64 MiB)"))
            << tessa::describeError(outcome->error).toStdString();
    }
    EXPECT_FALSE(stored(clickKey, QString()).isValid());  // the subtitle import writes no key
    EXPECT_EQ(message(), c.message);
}

INSTANTIATE_TEST_SUITE_P(
    Files, SubtitleImportCases,
    ::testing::Values(
        SubtitleCase{"Parses", kTwoCues, 0, 2, true, false, ""}, SubtitleCase{"Cancelled", "", 0, 1, false, false, ""},
        SubtitleCase{"DoesNotParse", "1\n00:00:01.000 --> 00:00:02.000\nx\n", 0, 1, false, true,
                     "字幕无法读取: 第 2 行格式不对"},
        SubtitleCase{"ABadCueAfterGoodOnes",
                     "1\n00:00:01,000 --> 00:00:02,000\na\nb\nc\n\n2\n00:00:03,000 --> 00:00:04,000\nd\n\n"
                     "3\n00:00:05,000 --> 00:00:06.000\ne\n",
                     0, 1, false, true, "字幕无法读取: 第 12 行格式不对"},
        SubtitleCase{"AnEmptyLineFirst", QByteArray("\n") + kTwoCues, 0, 1, false, true,
                     "字幕无法读取: 第 1 行格式不对"},
        SubtitleCase{"NotUtf8", "1\n00:00:01,000 --> 00:00:02,000\n\xff\xfe\n", 0, 1, false, true,
                     "字幕无法读取: 第 3 行不是 UTF-8 编码"},
        SubtitleCase{"OverTheSizeLimit", "", 64LL * 1024 * 1024 + 1, 1, false, true, "字幕无法读取: 文件超过 64 MiB"},
        SubtitleCase{"Fifo", "", 0, 1, false, true, "字幕无法读取: 第一课 x.srt 不是普通文件", true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SubtitleImport, TheConsoleNamesThePickedFileAndTheCopy) {
    openPage();
    testing_support::finish(VideoPlayerUtils::playVideo(picked("v.MP4")));
    const QString path = picked("v.srt", kTwoCues);
    answers = {path};
    run(page->_changeVideoSubtitle(page));
    EXPECT_EQ(console.filter(QRegularExpression("^(视频|文件|复制)")),
              (QStringList{"视频字幕路径 " + path + " ", "文件已复制到: " + documents + "/v.srt"}));
    // From here on the copy fails, but the cues are read from the picked file, so the second
    // import ends with the same two.
    files->copyError = QStringLiteral("FileSystemException: read-only");
    answers = {path};
    run(page->_changeVideoSubtitle(page));
    EXPECT_TRUE(consoleHas("复制文件时出错: FileSystemException: read-only"));
    EXPECT_EQ(shownCues(), 2);
}

using Restore = ImportFixture;

TEST_F(Restore, AnEmptyDocumentsDirectoryLeavesTheTip) {
    openPage();
    // This line marks the end of the restore. Without waiting for it, the checks below could pass
    // because nothing had happened yet.
    ASSERT_TRUE(testing_support::runUntil([&] { return consoleHas("老哥没点击过"); }));
    EXPECT_EQ(page->subView()->objectName(), "tipText");
    EXPECT_EQ(engine.players.size(), 0);
}

TEST_F(Restore, OpensTheRememberedVideoAndItsCues) {
    // All files and the key have to be in place before the page opens, since the restore starts
    // with it.
    writeFile(documents + "/Lesson 1.MP4", "v");
    writeFile(documents + "/Lesson 1.srt", kTwoCues);
    writeFile(documents + "/Other.MP4", "v");
    writeFile(documents + "/lower.mp4", "v");
    // The name without an extension leads to both the video and the subtitle file that share it.
    // The other videos are found too, but not opened.
    store(clickKey, QStringLiteral("Lesson 1"));
    openPage();
    ASSERT_TRUE(testing_support::runUntil([&] { return shownCues() == 2; }));
    EXPECT_TRUE(testing_support::runUntil([&] { return VideoPlayerUtils::url() == documents + "/Lesson 1.MP4"; }));
    EXPECT_TRUE(consoleHas("Found file in App Docs: " + documents + "/Lesson 1.MP4"));
    EXPECT_TRUE(consoleHas("Found file in App Docs: " + documents + "/Lesson 1.srt"));
    EXPECT_TRUE(consoleHas("Found file in App Docs: " + documents + "/lower.mp4"));
    // Restoring does not write the name back.
    EXPECT_EQ(stored(clickKey, QString()).toString(), "Lesson 1");
}

TEST_F(Restore, LeftoversOfAKilledImportGoAtStart) {
    // The two shapes a temporary name can have here: one independent of the video, one built
    // around its file name.
    const QStringList leftovers{".tessa-import-Ab3xY9", ".Lesson 1.MP4.part-Zq81Lm"};
    for (const QString& name : leftovers) {
        writeFile(documents + "/" + name, "partial");
        // Qt sets a file time on an open file. ReadWrite keeps the contents, and the date comes
        // after the writing because writing would set it to the present.
        QFile file(documents + "/" + name);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(
            file.setFileTime(QDateTime(QDate(2001, 1, 1), QTime(12, 0), Qt::UTC), QFileDevice::FileModificationTime));
    }
    // An ordinary file next to them, which the clean-up has to spare.
    writeFile(documents + "/Lesson 1.srt", kTwoCues);
    openPage();
    ASSERT_TRUE(testing_support::runUntil([&] { return consoleHas("老哥没点击过"); }));
    // Without the Hidden filter the leftovers would not be listed, and the check would pass even
    // if they were still there.
    EXPECT_EQ(QDir(documents).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{"Lesson 1.srt"});
}

using OpenByName = ImportFixture;

TEST_F(OpenByName, RemembersWhenAskedAndKeepsTheCuesWithoutASubtitleFile) {
    writeFile(documents + "/a.MP4", "v");
    writeFile(documents + "/b.MP4", "v");
    writeFile(documents + "/b.srt", kTwoCues);
    openPage();
    // The restore has to be over first, so that what follows comes from the calls below.
    ASSERT_TRUE(testing_support::runUntil([&] { return consoleHas("老哥没点击过"); }));

    // The last argument asks for the name to be remembered; the call for a below passes false, so
    // b stays stored although a plays.
    run(page->_openVideoByName("b", documents + "/b.MP4", true));
    EXPECT_EQ(shownCues(), 2);
    EXPECT_EQ(stored(clickKey, QString()).toString(), "b");

    // There is no a.srt, so the two cues are still those of b.
    run(page->_openVideoByName("a", documents + "/a.MP4", false));
    EXPECT_TRUE(consoleHas("老哥无字幕"));
    EXPECT_EQ(shownCues(), 2);  // the cues stay
    EXPECT_EQ(stored(clickKey, QString()).toString(), "b");
    EXPECT_TRUE(testing_support::runUntil([] { return VideoPlayerUtils::url().endsWith("/a.MP4"); }));
}

TEST_F(OpenByName, ASubtitleFileThatDoesNotParseKeepsTheCuesAndFails) {
    writeFile(documents + "/a.MP4", "v");
    writeFile(documents + "/a.srt", "not a subtitle file");
    openPage();
    page->session().setCues({app::Subtitle(1, std::chrono::seconds(1), std::chrono::seconds(2), "kept")});
    // The video has no say in the outcome: the bad subtitle file alone makes the task end with an
    // error, and the list keeps its one cue.
    auto outcome = run(page->_openVideoByName("a", documents + "/a.MP4", false));
    EXPECT_TRUE(outcome->error);
    EXPECT_EQ(shownCues(), 1);
    EXPECT_EQ(message(), "字幕无法读取: 第 1 行格式不对");
}

TEST_F(OpenByName, APageTakenDownMeanwhileIsLeftAlone) {
    writeFile(documents + "/a.MP4", "v");
    writeFile(documents + "/a.srt", kTwoCues);
    openPage();
    // Started but not awaited, unlike run, so the page can be destroyed while the task is under
    // way.
    auto outcome = testing_support::start(page->_openVideoByName("a", documents + "/a.MP4", true));
    window.reset();
    // The task still has to come to its end, without an error, although the page it was called on
    // no longer exists.
    EXPECT_TRUE(testing_support::runUntil([&] { return outcome->done; }));
    EXPECT_FALSE(outcome->error);
}

}  // namespace
}  // namespace import_test
