// The settings file as the real TessaHost finds it at start: one value of another kind leaves the
// rest of what it remembers in place, and what sits at its path that is not a file never holds
// the window. Either way the user is told at the bottom of the window.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <cstdlib>

#include "colour_video.h"
#include "e2e_harness.h"
#include "end_to_end_test.h"
#include "player_page.h"
#include "video/test_videos.h"

namespace {

using e2e::PageGeometry;

const QString kHost = QStringLiteral(TESSA_BIN_DIR "/TessaHost");

// A transient message is a bar in colors::messageBar at the bottom of the window, over the
// buttons; the white page by day and the black one by night have none of that grey.
bool messageShown(const e2e::HostSession& host) {
    const QSize window = host.windowGeometry().size();
    const QImage bottom = host.grab(QRect(0, window.height() - 60, window.width(), 60));
    int grey = 0;
    for (int y = 0; y < bottom.height(); ++y)
        for (int x = 0; x < bottom.width(); ++x) {
            const QColor c = bottom.pixelColor(x, y);
            if (std::abs(c.red() - 0x32) < 6 && std::abs(c.green() - 0x32) < 6 && std::abs(c.blue() - 0x32) < 6) ++grey;
        }
    return grey > bottom.width() * 10;
}

class SettingsEndToEnd : public e2e::EndToEndTest {};

// One value of another kind (a fraction where an integer belongs) once set the whole file aside:
// the next start forgot the last video, its cue and its offset.
TEST_P(SettingsEndToEnd, ABadValueLeavesTheLastVideoItsCueAndItsOffsetAndIsTold) {
    e2e::HostSession host(display, home.path(), kHost, localHour());
    const QString docs = host.documentsDirectory();
    QDir().mkpath(docs);
    QDir().mkpath(host.configDirectory());
    ASSERT_FALSE(e2e::makeColourVideo(docs, QStringLiteral("lesson.MP4")).isEmpty()) << "ffmpeg failed";
    ASSERT_FALSE(testing_support::writeFile(docs + "/lesson.srt",
                                            "1\n00:00:01,000 --> 00:00:02,000\nOne\n\n"
                                            "2\n00:00:03,000 --> 00:00:04,000\nTwo\n\n"
                                            "3\n00:00:05,000 --> 00:00:06,000\nThree\n")
                     .isEmpty());
    const QString settings = host.configDirectory() + "/settings.json";
    ASSERT_FALSE(testing_support::writeFile(settings,
                                            "{\n    \"click_key\": \"lesson\",\n    \"click_key_lesson\": 2,\n"
                                            "    \"study_plays_per_tap\": 1.5,\n"
                                            "    \"subtitle_offset_ms_lesson\": 300,\n"
                                            "    \"video_key\": [\n        \"lesson\"\n    ]\n}\n")
                     .isEmpty());

    ASSERT_TRUE(host.start()) << host.failure().toStdString();
    ASSERT_TRUE(host.waitForConsoleLine([](const QString& line) {
        return line.startsWith("key-value store: ") && line.contains("\"study_plays_per_tap\"") &&
               line.contains("left out");
    })) << host.consoleLines().join('\n').toStdString();
    ASSERT_TRUE(e2e::waitFor([&] { return messageShown(host); }, 10000)) << "the user was not told";
    ASSERT_TRUE(screenshot("settings-1-bad-value-told"));
    // The last video came back, and its cues are looked for.
    ASSERT_TRUE(host.waitForConsoleLine("Found file in App Docs: " + docs + "/lesson.srt"))
        << host.consoleLines().join('\n').toStdString();
    EXPECT_FALSE(host.consoleLines().contains("老哥没点击过"));
    EXPECT_FALSE(host.consoleLines().contains("老哥无字幕"));

    // "定位" finds the remembered cue; ] moves the remembered offset on.
    host.focus(host.windowId());
    host.key(QStringLiteral("ctrl+l"));
    ASSERT_TRUE(host.waitForConsoleLine(QStringLiteral("2"))) << host.consoleLines().join('\n').toStdString();
    host.key(QStringLiteral("bracketright"));
    ASSERT_TRUE(e2e::waitFor([&] { return host.setting("subtitle_offset_ms_lesson").toInt() == 400; }, 5000))
        << host.setting("subtitle_offset_ms_lesson").toString().toStdString();
    ASSERT_TRUE(host.stop());
    EXPECT_FALSE(host.errorOutput().contains("Unhandled Exception")) << host.errorOutput().toStdString();
    EXPECT_TRUE(QDir(host.configDirectory()).entryList({"settings.json.corrupt-*"}).isEmpty());
    EXPECT_EQ(host.setting("click_key").toString(), QStringLiteral("lesson"));
    EXPECT_EQ(host.setting("click_key_lesson").toInt(), 2);
    EXPECT_FALSE(host.setting("study_plays_per_tap").isValid());

    // The next start: the same video and cue, and nothing more to tell.
    e2e::HostSession again(display, home.path(), kHost, localHour());
    ASSERT_TRUE(again.start()) << again.failure().toStdString();
    ASSERT_TRUE(again.waitForConsoleLine("Found file in App Docs: " + docs + "/lesson.srt"));
    again.focus(again.windowId());
    again.key(QStringLiteral("ctrl+l"));
    ASSERT_TRUE(again.waitForConsoleLine(QStringLiteral("2"))) << again.consoleLines().join('\n').toStdString();
    for (const QString& line : again.consoleLines())
        EXPECT_FALSE(line.startsWith("key-value store: ")) << line.toStdString();
    ASSERT_TRUE(again.stop());
    EXPECT_EQ(again.setting("subtitle_offset_ms_lesson").toInt(), 400);
}

// A FIFO at the settings path once held the start before any window showed, for as long as
// nobody wrote to it.
TEST_P(SettingsEndToEnd, AFifoAtTheSettingsPathStillShowsTheWindowAndIsTold) {
    e2e::HostSession host(display, home.path(), kHost, localHour());
    QDir().mkpath(host.configDirectory());
    const QString settings = host.configDirectory() + "/settings.json";
    ASSERT_EQ(::mkfifo(QFile::encodeName(settings).constData(), 0600), 0);

    ASSERT_TRUE(host.start()) << host.failure().toStdString();
    ASSERT_TRUE(host.waitForConsoleLine("老哥没点击过")) << host.consoleLines().join('\n').toStdString();
    ASSERT_TRUE(host.waitForConsoleLine([](const QString& line) {
        return line.startsWith("key-value store: ") && line.contains("not a regular file");
    })) << host.consoleLines().join('\n').toStdString();
    ASSERT_TRUE(e2e::waitFor([&] { return messageShown(host); }, 10000)) << "the user was not told";
    ASSERT_TRUE(screenshot("settings-2-fifo-told"));
    ASSERT_TRUE(host.stop());
    EXPECT_FALSE(host.errorOutput().contains("Unhandled Exception")) << host.errorOutput().toStdString();
    // Set aside, not read: it is still a FIFO.
    const QStringList aside = QDir(host.configDirectory()).entryList({"settings.json.corrupt-*"}, QDir::System);
    ASSERT_EQ(aside.size(), 1);
    struct stat status {};
    ASSERT_EQ(::stat(QFile::encodeName(host.configDirectory() + "/" + aside.first()).constData(), &status), 0);
    EXPECT_TRUE(S_ISFIFO(status.st_mode));
}

}  // namespace

E2E_AT_ANY_HOUR(SettingsEndToEnd);
