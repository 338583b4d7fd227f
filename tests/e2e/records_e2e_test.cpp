// Lessons and their records as a user keeps them, in the real TessaHost: a file that is not a
// video is refused with a word and leaves the page usable; a video ending in ".mp4" is a lesson
// like any other; deleting one record keeps the lesson that is open; a record whose video is
// gone is not opened.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "e2e_harness.h"
#include "end_to_end_test.h"
#include "player_page.h"
#include "video/test_videos.h"

namespace {

using e2e::PageGeometry;

const QString kHost = QStringLiteral(TESSA_BIN_DIR "/TessaHost");

const QByteArray kLessonSrt =
    "1\n00:00:00,200 --> 00:00:00,900\nFirst.\n\n"
    "2\n00:00:01,200 --> 00:00:01,900\nSecond.\n";

class RecordsEndToEnd : public e2e::EndToEndTest {
protected:
    QTemporaryDir media;

    // The records sheet's row of `index` (from the top), its top at 0.3 of the window height.
    static QPoint recordRow(const PageGeometry& page, int index) {
        const int sheetTop = page.window.height() - int(std::lround(page.window.height() * 0.7));
        return QPoint(page.window.width() / 2, sheetTop + 57 + 28 + 56 * index);
    }
    // Presses "记录" and returns the records in the order the sheet lists them (the order in
    // which it logs what it found).
    static QStringList openRecords(e2e::HostSession& host, const PageGeometry& page) {
        const QString found = QStringLiteral("Found file in App Docs: ");
        const qsizetype before = host.consoleLines().size();
        const QImage beforeSheet = host.grab();
        host.click(page.button(2));
        EXPECT_TRUE(host.waitUntilStill(QRect(), beforeSheet)) << "no records sheet";
        QStringList names;
        for (const QString& line : host.consoleLines().mid(before))
            if (line.startsWith(found)) names << line.mid(found.size());
        return names;
    }
};

TEST_P(RecordsEndToEnd, NotAVideoLowerCaseDeleteAnotherAndAGoneRecord) {
    const QString broken = testing_support::writeFile(media.filePath("broken.MP4"), "this is no video");
    const QString lesson = testing_support::makeVideo(media.path(), {"lesson.MP4", 320, 180, 3, false});
    const QString srt = testing_support::writeFile(media.filePath("lesson.srt"), kLessonSrt);
    const QString other = testing_support::makeVideo(media.path(), {"other.mp4", 320, 180, 3, false});
    ASSERT_FALSE(lesson.isEmpty() || other.isEmpty()) << "ffmpeg failed";

    e2e::HostSession host(display, home.path(), kHost, localHour());
    ASSERT_TRUE(host.start()) << host.failure().toStdString();
    ASSERT_TRUE(host.waitForConsoleLine("老哥没点击过"));
    const PageGeometry page{host.windowGeometry().size()};
    const QString docs = host.documentsDirectory();

    // A file that is not a video: the page says so and the indicator stops turning.
    e2e::importThroughTheDialog(host, 0, broken);
    ASSERT_TRUE(host.waitForConsoleLine("无法播放: " + broken)) << host.consoleLines().join('\n').toStdString();
    ASSERT_TRUE(host.waitUntilStill(page.videoArea())) << "the video area still turns";
    ASSERT_TRUE(screenshot("records-1-not-a-video"));

    // The page goes on: a lesson with its cues, then a video whose name ends in ".mp4".
    e2e::importThroughTheDialog(host, 0, lesson);
    ASSERT_TRUE(host.waitForConsoleLine("文件已复制到: " + docs + "/lesson.MP4"));
    e2e::importThroughTheDialog(host, 1, srt);
    ASSERT_TRUE(host.waitForConsoleLine("文件已复制到: " + docs + "/lesson.srt"));
    e2e::importThroughTheDialog(host, 0, other);
    ASSERT_TRUE(host.waitForConsoleLine("文件已复制到: " + docs + "/other.mp4"));
    ASSERT_TRUE(e2e::waitFor([&] { return host.setting("click_key").toString() == "other"; }, 5000));
    ASSERT_TRUE(host.waitUntilStill(page.cueArea()));
    host.click(page.cueRow(1).center());
    ASSERT_TRUE(e2e::waitFor([&] { return host.setting("click_key_other").toInt() == 2; }, 5000));

    // "记录" lists the three, ".mp4" among them. Hold "lesson" and confirm: its files go, the
    // open lesson stays remembered.
    QStringList records = openRecords(host, page);
    ASSERT_EQ(records.size(), 3) << records.join('\n').toStdString();
    EXPECT_TRUE(records.contains(docs + "/other.mp4"));
    const int lessonRow = int(records.indexOf(docs + "/lesson.MP4"));
    ASSERT_GE(lessonRow, 0);
    ASSERT_TRUE(screenshot("records-2-sheet"));
    const QRect corner(10, 10, 20, 20);
    const QImage beforeDialog = host.grab(corner);
    host.pressMouse(recordRow(page, lessonRow));
    const bool dialogShown = e2e::waitFor([&] { return host.grab(corner) != beforeDialog; }, 3000);
    host.releaseMouse();
    ASSERT_TRUE(dialogShown) << "no delete dialog";
    ASSERT_TRUE(host.waitUntilStill(QRect()));
    host.focus(host.windowId());
    host.key("Tab");
    host.key("space");
    ASSERT_TRUE(host.waitForConsoleLine("文件删除成功: " + docs + "/lesson.srt"));
    EXPECT_FALSE(QFile::exists(docs + "/lesson.MP4"));
    ASSERT_TRUE(host.waitUntilStill(QRect()));
    EXPECT_EQ(host.setting("click_key").toString(), "other");
    EXPECT_EQ(host.setting("click_key_other").toInt(), 2);

    // The sheet still lists "lesson": a tap on it says the video cannot be played and changes
    // nothing.
    host.click(recordRow(page, lessonRow));
    ASSERT_TRUE(host.waitForConsoleLine("无法播放: " + docs + "/lesson.MP4"));
    ASSERT_TRUE(host.waitUntilStill(QRect()));
    ASSERT_TRUE(screenshot("records-3-gone"));
    EXPECT_EQ(host.setting("click_key").toString(), "other");
    ASSERT_TRUE(host.stop());
    EXPECT_FALSE(host.errorOutput().contains("Unhandled Exception")) << host.errorOutput().toStdString();

    // The next start restores the ".mp4" lesson.
    e2e::HostSession again(display, home.path(), kHost, localHour());
    ASSERT_TRUE(again.start()) << again.failure().toStdString();
    ASSERT_TRUE(again.waitForConsoleLine("Found file in App Docs: " + docs + "/other.mp4"));
    ASSERT_TRUE(again.waitForConsoleLine("老哥无字幕"));
    EXPECT_FALSE(again.consoleLines().contains("老哥没点击过"));
    ASSERT_TRUE(again.waitUntilStill(page.videoArea()));
    ASSERT_TRUE(screenshot("records-4-restored"));
    ASSERT_TRUE(again.stop());
}

E2E_AT_ANY_HOUR(RecordsEndToEnd);

}  // namespace
