// A learner imports a lesson into the real TessaHost, clicks a cue and sees it play from its start
// three times and then stay paused; "搜索" and "定位" move the list; "记录" lists the lesson and a
// long press with "确定" deletes it; after a restart nothing comes back. A click on the row the
// list shows only in part plays its cue and leaves the list where it is.
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include "colour_video.h"
#include "e2e_harness.h"
#include "end_to_end_test.h"
#include "player_page.h"
#include "video/test_videos.h"

namespace {

using e2e::PageGeometry;

const QString kHost = QStringLiteral(TESSA_BIN_DIR "/TessaHost");

// Cue 2 runs from 2.0 s to 3.5 s: each play shows second 2, then second 3 (up to 3.8 s).
QByteArray lessonSrt() {
    QByteArray srt =
        "1\n00:00:00,200 --> 00:00:00,800\nHello.\n\n"
        "2\n00:00:02,000 --> 00:00:03,500\n第二句 the second line\n\n";
    for (int i = 3; i <= 12; ++i) {
        const int start = 4000 + (i - 3) * 500;
        srt += QStringLiteral("%1\n00:00:%2,%3 --> 00:00:%4,%5\nLine %1\n\n")
                   .arg(i)
                   .arg(start / 1000, 2, 10, QLatin1Char('0'))
                   .arg(start % 1000, 3, 10, QLatin1Char('0'))
                   .arg((start + 400) / 1000, 2, 10, QLatin1Char('0'))
                   .arg((start + 400) % 1000, 3, 10, QLatin1Char('0'))
                   .toUtf8();
    }
    return srt;
}

class CuesEndToEnd : public e2e::EndToEndTest {
protected:
    QTemporaryDir media;
};

TEST_P(CuesEndToEnd, ClickACueLocateItAndDeleteTheRecord) {
    const QString video = e2e::makeColourVideo(media.path(), QStringLiteral("Lesson 2.MP4"));
    ASSERT_FALSE(video.isEmpty()) << "ffmpeg failed";
    const QString srt = testing_support::writeFile(media.filePath("Lesson 2.srt"), lessonSrt());

    e2e::HostSession host(display, home.path(), kHost, localHour());
    ASSERT_TRUE(host.start()) << host.failure().toStdString();
    ASSERT_TRUE(host.waitForConsoleLine("老哥没点击过"));
    const PageGeometry page{host.windowGeometry().size()};
    e2e::importThroughTheDialog(host, 0, video);
    const QString docs = host.documentsDirectory();
    ASSERT_TRUE(host.waitForConsoleLine("文件已复制到: " + docs + "/Lesson 2.MP4"));
    e2e::importThroughTheDialog(host, 1, srt);
    ASSERT_TRUE(host.waitForConsoleLine("文件已复制到: " + docs + "/Lesson 2.srt"));
    ASSERT_TRUE(host.waitUntilStill(page.cueArea()));
    const QImage secondRow = host.grab(page.cueRow(1));

    // Click cue 2 and watch the video area: seconds 2 and 3, three times, then it stays on 3.
    const QRect watched(page.videoArea().width() / 2, page.videoArea().height() / 4, page.videoArea().width() / 2,
                        page.videoArea().height() / 2);
    host.click(page.cueRow(1).center());
    QElapsedTimer clock;
    clock.start();
    std::vector<int> seconds;
    QImage last;
    QElapsedTimer still;
    still.start();
    // Three plays of 1.8 s; the picture then holds still.
    e2e::waitFor(
        [&] {
            const QImage now = host.grab(watched);
            const int second = e2e::secondShown(now);
            if (seconds.empty() || seconds.back() != second) seconds.push_back(second);
            if (now != last) still.restart();
            last = now;
            return clock.elapsed() > 6500 && still.elapsed() > 300;
        },
        15000, 10);
    ASSERT_TRUE(screenshot("cues-1-after-three-plays"));
    std::vector<int> plays;
    for (int s : seconds)
        if (s == 2 || s == 3) plays.push_back(s);
    std::string seen;
    for (int s : seconds) seen += std::to_string(s) + " ";
    EXPECT_EQ(plays, (std::vector<int>{2, 3, 2, 3, 2, 3})) << seen;
    EXPECT_EQ(seconds.back(), 3) << seen;
    // Paused: nothing moves for a second and a half.
    const QImage paused = host.grab(watched);
    EXPECT_FALSE(e2e::waitFor([&] { return host.grab(watched) != paused; }, 1500)) << "the video went on";

    // "搜索" 9 moves the list away; "定位" brings cue 2 back to the top.
    host.click(page.button(0));
    ASSERT_TRUE(host.waitUntilStill(page.cueArea()));
    host.focus(host.windowId());
    host.type(QStringLiteral("9"));
    host.key(QStringLiteral("Return"));
    ASSERT_TRUE(host.waitForConsoleLine("输入的数字: 9"));
    ASSERT_TRUE(host.waitUntilStill(page.cueArea()));
    ASSERT_NE(host.grab(page.cueRow(0)), secondRow);
    host.click(page.button(1));
    ASSERT_TRUE(host.waitForConsoleLine("2"));
    ASSERT_TRUE(host.waitUntilStill(page.cueArea()));
    EXPECT_EQ(host.grab(page.cueRow(0)), secondRow) << "cue 2 is not at the top";
    ASSERT_TRUE(screenshot("cues-2-located"));

    // "记录": one row, the lesson. Hold it: the delete dialog; Tab to "确定" and press it.
    const int sheetTop = page.window.height() - int(std::lround(page.window.height() * 0.7));
    const QRect sheet(0, sheetTop, page.window.width(), page.window.height() - sheetTop);
    const QImage beforeSheet = host.grab(sheet);
    host.click(page.button(2));
    ASSERT_TRUE(host.waitUntilStill(sheet, beforeSheet)) << "no records sheet";
    ASSERT_TRUE(screenshot("cues-3-records"));
    const QPoint firstRecord(page.window.width() / 2, sheetTop + 57 + 28);
    // The dialog's barrier darkens the window once more, above the sheet's.
    const QRect corner(10, 10, 20, 20);
    const QImage beforeDialog = host.grab(corner);
    host.pressMouse(firstRecord);
    const bool dialogShown = e2e::waitFor([&] { return host.grab(corner) != beforeDialog; }, 3000);
    host.releaseMouse();
    ASSERT_TRUE(host.waitUntilStill(QRect()));
    ASSERT_TRUE(dialogShown) << "no delete dialog";
    ASSERT_TRUE(screenshot("cues-4-delete-dialog"));
    host.focus(host.windowId());
    host.key(QStringLiteral("Tab"));
    host.key(QStringLiteral("space"));
    ASSERT_TRUE(host.waitForConsoleLine("文件删除成功: " + docs + "/Lesson 2.srt"))
        << host.consoleLines().join('\n').toStdString();
    const QStringList lines = host.consoleLines();
    const qsizetype confirmed = lines.indexOf("确定操作被执行");
    ASSERT_GE(confirmed, 0);
    EXPECT_EQ(lines.mid(confirmed, 3), (QStringList{"确定操作被执行", "文件删除成功: " + docs + "/Lesson 2.MP4",
                                                    "文件删除成功: " + docs + "/Lesson 2.srt"}));
    EXPECT_FALSE(QFile::exists(docs + "/Lesson 2.MP4"));
    EXPECT_FALSE(QFile::exists(docs + "/Lesson 2.srt"));
    ASSERT_TRUE(host.waitUntilStill(QRect()));
    ASSERT_TRUE(screenshot("cues-5-after-delete"));
    ASSERT_TRUE(host.stop());
    EXPECT_FALSE(host.errorOutput().contains("Unhandled Exception")) << host.errorOutput().toStdString();

    // The next start restores nothing.
    e2e::HostSession again(display, home.path(), kHost, localHour());
    ASSERT_TRUE(again.start()) << again.failure().toStdString();
    ASSERT_TRUE(again.waitForConsoleLine("老哥没点击过"));
    ASSERT_TRUE(again.waitUntilStill(page.cueArea()));
    ASSERT_TRUE(screenshot("cues-6-restart"));
    ASSERT_TRUE(again.stop());
}

TEST_P(CuesEndToEnd, AClickOnThePartlyShownLastRowLeavesTheListWhereItIs) {
    // A remembered lesson of 30 short cues, already in the documents folder.
    e2e::HostSession host(display, home.path(), kHost, localHour());
    const QString docs = host.documentsDirectory();
    QDir().mkpath(docs);
    ASSERT_FALSE(testing_support::makeVideo(docs, {"lesson.MP4", 320, 180, 4, false}).isEmpty()) << "ffmpeg failed";
    QByteArray srt;
    for (int i = 1; i <= 30; ++i)
        srt += QStringLiteral("%1\n00:00:00,%2 --> 00:00:00,%3\nLine %1\n\n")
                   .arg(i)
                   .arg(i * 30, 3, 10, QLatin1Char('0'))
                   .arg(i * 30 + 20, 3, 10, QLatin1Char('0'))
                   .toUtf8();
    ASSERT_FALSE(testing_support::writeFile(docs + "/lesson.srt", srt).isEmpty());
    QDir().mkpath(host.configDirectory());
    ASSERT_FALSE(
        testing_support::writeFile(host.configDirectory() + "/settings.json", R"({"click_key": "lesson"})").isEmpty());
    ASSERT_TRUE(host.start()) << host.failure().toStdString();

    // Three whole rows and the top of the fourth.
    const PageGeometry page{host.windowGeometry().size()};
    const QRect list = page.cueArea();
    const QRect partlyShown = page.cueRow(3).intersected(list);
    ASSERT_GT(partlyShown.height(), 10);
    ASSERT_LT(partlyShown.height(), 120);
    const QRect above(list.left(), list.top(), partlyShown.width(), partlyShown.top() - list.top());
    // The cues are there once the first row's number is: something unlike the page is drawn 16
    // to 36 pixels in from the list's left edge, where the tip text never reaches.
    const auto cuesShown = [&] {
        const QImage row = host.grab(QRect(list.topLeft(), QSize(40, 120)));
        if (row.isNull()) return false;
        for (int y = 0; y < row.height(); ++y)
            for (int x = 16; x < 36; ++x)
                if (row.pixel(x, y) != row.pixel(2, 2)) return true;
        return false;
    };
    ASSERT_TRUE(e2e::waitFor(cuesShown, 20000)) << "no cues";
    ASSERT_TRUE(host.waitUntilStill(list));
    const QImage before = host.grab(above);
    screenshot("cues-partly-shown-row-before");

    host.click(partlyShown.center());
    ASSERT_TRUE(e2e::waitFor([&] { return host.setting("click_key_lesson").toInt() == 4; }, 10000))
        << "cue 4 was not played";
    ASSERT_TRUE(host.waitUntilStill(list));
    screenshot("cues-partly-shown-row-clicked");
    EXPECT_TRUE(host.grab(above) == before) << "the list moved under the pointer";
    ASSERT_TRUE(host.stop());
    EXPECT_FALSE(host.errorOutput().contains("Unhandled Exception")) << host.errorOutput().toStdString();
}

E2E_AT_ANY_HOUR(CuesEndToEnd);

}  // namespace
