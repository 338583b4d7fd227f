// The player as a desktop program: a lesson dropped on the window from another program through
// the X drag-and-drop protocol, studied with the keyboard, and a video named on the command line.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "e2e_harness.h"
#include "end_to_end_test.h"
#include "support/event_loop.h"
#include "video/test_videos.h"

namespace {

const QString kBin = QStringLiteral(TESSA_BIN_DIR);
const QString kHost = kBin + QStringLiteral("/TessaHost");

// Three short cues spread over a 4-second video.
const QByteArray kLessonSrt =
    "1\n00:00:00,200 --> 00:00:00,700\nOne.\n\n"
    "2\n00:00:01,400 --> 00:00:01,900\nTwo.\n二。\n\n"
    "3\n00:00:02,600 --> 00:00:03,100\nThree.\n";

class DesktopEndToEnd : public e2e::EndToEndTest {
protected:
    QTemporaryDir media{QDir::tempPath() + QStringLiteral("/tessa media 媒体-XXXXXX")};

    // Drags `paths` from a helper window at the screen's top-left corner onto the player. The
    // helper lives on in `source` (the player asks it for the names after the drop).
    bool dragOnto(const e2e::HostSession& host, const QStringList& paths, QProcess& source) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("DISPLAY", display.name());
        env.insert("QT_QPA_PLATFORM", "xcb");
        source.setProcessEnvironment(env);
        source.start(kBin + "/drag_source", paths);
        if (!source.waitForStarted(5000)) return false;
        const bool shown = e2e::waitFor(
            [&] {
                const auto found = display.run("xdotool", {"search", "--onlyvisible", "--name", "drag source"});
                return found && !found->trimmed().isEmpty();
            },
            10000);
        if (!shown) return false;
        const QPoint target = host.windowGeometry().center();
        display.run("xdotool", {"mousemove", "50", "50", "mousedown", "1"});
        // A few steps, paced like a hand, so the drag sees the pointer travel into the player: the
        // pace is the point, a pointer that jumps is not a drag anyone makes.
        for (int step = 1; step <= 8; ++step) {
            const QPoint at = QPoint(50, 50) + (target - QPoint(50, 50)) * step / 8;
            display.run("xdotool", {"mousemove", QString::number(at.x()), QString::number(at.y())});
            testing_support::waitThrough(std::chrono::milliseconds(60));
        }
        display.run("xdotool", {"mouseup", "1"});
        QByteArray said;
        e2e::waitFor(
            [&] {
                source.waitForReadyRead(50);
                said += source.readAllStandardOutput();
                return said.contains('\n');
            },
            10000);
        return said.trimmed() == "dropped";
    }
};

TEST_P(DesktopEndToEnd, ADroppedLessonIsImportedAndStudiedWithTheKeyboard) {
    const QString video = testing_support::makeVideo(media.path(), {"Lesson.MP4", 320, 180, 4, true});
    ASSERT_FALSE(video.isEmpty()) << "ffmpeg failed";
    const QString srt = testing_support::writeFile(media.filePath("Lesson.srt"), kLessonSrt);

    e2e::HostSession host(display, home.path(), kHost, localHour());
    ASSERT_TRUE(host.start()) << host.failure().toStdString();
    ASSERT_TRUE(host.waitForConsoleLine("老哥没点击过"));

    QProcess source;
    ASSERT_TRUE(dragOnto(host, {srt, video}, source)) << "the drop was refused";
    const QString copiedSrt = host.documentsDirectory() + "/Lesson.srt";
    ASSERT_TRUE(host.waitForConsoleLine("文件已复制到: " + copiedSrt))
        << host.consoleLines().join("\n").toStdString() << host.errorOutput().toStdString();
    const QStringList lines = host.consoleLines();
    // The video first, then its subtitles, as the import sheet would.
    EXPECT_LT(lines.indexOf("视频路径 " + video + " "), lines.indexOf("视频字幕路径 " + srt + " "));
    EXPECT_TRUE(QFile::exists(host.documentsDirectory() + "/Lesson.MP4"));
    const QRect window(QPoint(0, 0), host.windowGeometry().size());
    const QRect videoArea(0, 0, window.width(), window.width() * 9 / 16);
    source.kill();
    source.waitForFinished(5000);
    ASSERT_TRUE(host.waitUntilStill(window));
    ASSERT_TRUE(screenshot("desktop-1-dropped"));

    // Right twice from nothing tapped: cue 1, then cue 2; Down plays cue 2 again.
    host.focus(host.windowId());
    host.key("Right");
    ASSERT_TRUE(e2e::waitFor([&] { return host.setting("click_key_Lesson").toInt() == 1; }, 10000));
    host.key("Right");
    ASSERT_TRUE(e2e::waitFor([&] { return host.setting("click_key_Lesson").toInt() == 2; }, 10000));
    const QImage beforeReplay = host.grab(videoArea);
    host.key("Down");
    // The cue plays again from its start and then the video pauses and holds still.
    ASSERT_TRUE(host.waitUntilStill(videoArea, beforeReplay, 15000));
    EXPECT_EQ(host.setting("click_key_Lesson").toInt(), 2);
    ASSERT_TRUE(screenshot("desktop-2-keys"));

    ASSERT_TRUE(host.stop());
    EXPECT_FALSE(host.errorOutput().contains("Unhandled Exception")) << host.errorOutput().toStdString();
}

TEST_P(DesktopEndToEnd, AVideoNamedOnTheCommandLineIsImportedAndOpened) {
    const QString video = testing_support::makeVideo(media.path(), {"第 1 课 lesson.MP4", 320, 180, 2, false});
    ASSERT_FALSE(video.isEmpty()) << "ffmpeg failed";

    e2e::HostSession host(display, home.path(), kHost, localHour());
    ASSERT_TRUE(host.start(30000, {video})) << host.failure().toStdString();
    const QString copied = host.documentsDirectory() + "/第 1 课 lesson.MP4";
    ASSERT_TRUE(host.waitForConsoleLine("文件已复制到: " + copied)) << host.consoleLines().join('\n').toStdString();
    EXPECT_TRUE(e2e::waitFor([&] { return host.setting("click_key").toString() == "第 1 课 lesson"; }, 5000));
    ASSERT_TRUE(host.stop());

    // A missing file and a folder start the player all the same, and change nothing.
    for (const QString& argument : {media.filePath("gone.MP4"), media.path()}) {
        e2e::HostSession again(display, home.path(), kHost, localHour());
        ASSERT_TRUE(again.start(30000, {argument})) << again.failure().toStdString();
        ASSERT_TRUE(again.waitForConsoleLine("Found file in App Docs: " + copied));
        EXPECT_TRUE(again.stop());
        EXPECT_FALSE(again.consoleLines().join('\n').contains("复制文件时出错"));
        EXPECT_EQ(again.setting("click_key").toString(), "第 1 课 lesson");
    }
}

E2E_AT_ANY_HOUR(DesktopEndToEnd);

}  // namespace
