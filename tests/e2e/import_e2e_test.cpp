// A user imports a video and its subtitles into the real TessaHost through the real file dialog,
// quits, starts again and finds the lesson back; and imports a file of the documents directory
// onto itself, which keeps it.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "e2e_harness.h"
#include "end_to_end_test.h"
#include "player_page.h"
#include "video/test_videos.h"

namespace {

const QString kHost = QStringLiteral(TESSA_BIN_DIR "/TessaHost");

const QByteArray kLessonSrt =
    "1\n00:00:00,500 --> 00:00:01,500\nGood morning.\n\n"
    "2\n00:00:01,600 --> 00:00:02,800\nThis is the first lesson.\n这是第一课。\n\n"
    "3\n00:00:02,900 --> 00:00:03,900\n<b>x</b> & a < b\n";

using e2e::importThroughTheDialog;
using e2e::PageGeometry;

class ImportEndToEnd : public e2e::EndToEndTest {
protected:
    QTemporaryDir media;
};

TEST_P(ImportEndToEnd, ImportQuitStartAgainAndTheLessonIsBack) {
    const QString video = testing_support::makeVideo(media.path(), {"Lesson 1.MP4", 320, 180, 4, true});
    ASSERT_FALSE(video.isEmpty()) << "ffmpeg failed";
    const QString srt = testing_support::writeFile(media.filePath("Lesson 1.srt"), kLessonSrt);

    e2e::HostSession host(display, home.path(), kHost, localHour());
    ASSERT_TRUE(host.start()) << host.failure().toStdString();
    ASSERT_TRUE(host.waitForConsoleLine("老哥没点击过"));
    const PageGeometry page{host.windowGeometry().size()};
    ASSERT_EQ(page.window, QSize(600, 800));
    // The page below the buttons is white by day and black by night, once it is painted (the
    // console line may come first on a busy machine).
    const QColor expected = GetParam() == e2e::Daylight::day ? QColor(Qt::white) : QColor(Qt::black);
    QColor pageColour;
    e2e::waitFor(
        [&] {
            pageColour = host.grab(QRect(0, page.window.height() - 10, 10, 10)).pixelColor(5, 5);
            return pageColour == expected;
        },
        10000);
    EXPECT_EQ(pageColour, expected);

    importThroughTheDialog(host, 0, video);
    const QString copiedVideo = host.documentsDirectory() + "/Lesson 1.MP4";
    ASSERT_TRUE(host.waitForConsoleLine("文件已复制到: " + copiedVideo))
        << host.consoleLines().join('\n').toStdString();
    EXPECT_TRUE(host.consoleLines().contains("视频路径 " + video + " "));
    // The overlay's box fades out of the cue area.
    ASSERT_TRUE(host.waitUntilStill(page.cueArea()));

    importThroughTheDialog(host, 1, srt);
    const QString copiedSrt = host.documentsDirectory() + "/Lesson 1.srt";
    ASSERT_TRUE(host.waitForConsoleLine("文件已复制到: " + copiedSrt));
    EXPECT_TRUE(host.consoleLines().contains("视频字幕路径 " + srt + " "));

    // The copies, and the settings written under XDG_CONFIG_HOME.
    QFile original(video), copy(copiedVideo);
    ASSERT_TRUE(original.open(QIODevice::ReadOnly) && copy.open(QIODevice::ReadOnly));
    EXPECT_EQ(copy.readAll(), original.readAll());
    QFile copiedSubtitles(copiedSrt);
    ASSERT_TRUE(copiedSubtitles.open(QIODevice::ReadOnly));
    EXPECT_EQ(copiedSubtitles.readAll(), kLessonSrt);
    const QString settings = host.configDirectory() + "/settings.json";
    ASSERT_TRUE(e2e::waitFor(
        [&] {
            QFile file(settings);
            const QByteArray text = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
            return text.contains("click_key") && text.contains("video_key") && text.contains("Lesson 1");
        },
        5000));

    // The overlay has faded, the cue rows are painted.
    ASSERT_TRUE(host.waitUntilStill(page.cueArea()));
    const QImage cuesFirstRun = host.grab(page.cueArea());
    ASSERT_TRUE(screenshot("import-1-after-import"));

    ASSERT_TRUE(host.stop());
    EXPECT_FALSE(host.errorOutput().contains("Unhandled Exception")) << host.errorOutput().toStdString();

    // Again: the lesson comes back, video and cues.
    e2e::HostSession again(display, home.path(), kHost, localHour());
    ASSERT_TRUE(again.start()) << again.failure().toStdString();
    ASSERT_TRUE(again.waitForConsoleLine("Found file in App Docs: " + copiedSrt));
    ASSERT_TRUE(again.waitUntilStill(page.cueArea()));
    EXPECT_EQ(again.grab(page.cueArea()), cuesFirstRun) << "the cue rows differ after the restart";
    const QStringList lines = again.consoleLines();
    EXPECT_FALSE(lines.contains("老哥没点击过"));
    EXPECT_FALSE(lines.contains("老哥无字幕"));
    ASSERT_TRUE(screenshot("import-2-restored"));

    // Importing the copy in the documents directory onto itself keeps it.
    ASSERT_TRUE(again.waitUntilStill(page.sheet()));
    importThroughTheDialog(again, 0, copiedVideo);
    ASSERT_TRUE(again.waitForConsoleLine([&](const QString& line) {
        return line == "文件已复制到: " + copiedVideo || line.startsWith("复制文件时出错: ");
    }));
    EXPECT_TRUE(again.consoleLines().contains("文件已复制到: " + copiedVideo));
    QFile kept(copiedVideo);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.size(), QFileInfo(video).size());
    ASSERT_TRUE(again.waitUntilStill(page.cueArea()));
    ASSERT_TRUE(screenshot("import-3-self-import"));
    ASSERT_TRUE(again.stop());
    EXPECT_FALSE(again.errorOutput().contains("Unhandled Exception")) << again.errorOutput().toStdString();
}

E2E_AT_ANY_HOUR(ImportEndToEnd);

}  // namespace
