// A learner changes how a tap studies its cue in the real TessaHost: the study settings sheet from
// the right-click menu on the video and from Ctrl+,; the stop at every cue holding the picture at a
// cue's end until Space plays on to the next; the subtitle offset keys moving where a tap lands;
// and the settings and the offset still there after a restart.
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>

#include "colour_video.h"
#include "e2e_harness.h"
#include "end_to_end_test.h"
#include "player_page.h"

namespace {

using e2e::PageGeometry;

constexpr int kCueMarkWidth = 4;

const QString kHost = QStringLiteral(TESSA_BIN_DIR "/TessaHost");

// The study settings sheet covers the bottom 45 % of the window: a header 57 high with its
// divider, then six rows sharing the rest (the last one "对齐字幕"). Each row ends 16 in from the
// right with its "+" (or its switch, 96 wide), the value (96 wide) and the "−" (44 wide) before it.
struct StudySheet {
    QSize window;
    int top() const { return window.height() - int(std::lround(window.height() * 0.45)); }
    QRect area() const { return QRect(0, top(), window.width(), window.height() - top()); }
    // The rows alone: the header's close cross may show the keyboard focus.
    QRect rows() const { return area().adjusted(0, 57, 0, 0); }
    int rowY(int row) const {
        const double height = (window.height() - top() - 57) / 6.0;
        return int(top() + 57 + (row + 0.5) * height);
    }
    QPoint more(int row) const { return QPoint(window.width() - 16 - 22, rowY(row)); }
    QPoint toggle(int row) const { return QPoint(window.width() - 16 - 48, rowY(row)); }
};

// A lesson the player remembers: "lesson.MP4" (the colour video) and "lesson.srt" in the
// documents folder, and a settings file naming it with `settings` besides.
bool rememberLesson(const e2e::HostSession& host, const QByteArray& srt, QJsonObject settings = {}) {
    const QString docs = host.documentsDirectory();
    QDir().mkpath(docs);
    QDir().mkpath(host.configDirectory());
    settings.insert(QStringLiteral("click_key"), QStringLiteral("lesson"));
    return !e2e::makeColourVideo(docs, QStringLiteral("lesson.MP4")).isEmpty() &&
           !testing_support::writeFile(docs + QStringLiteral("/lesson.srt"), srt).isEmpty() &&
           !testing_support::writeFile(host.configDirectory() + QStringLiteral("/settings.json"),
                                       QJsonDocument(settings).toJson())
                .isEmpty();
}

QByteArray cue(int number, int startMs, int endMs, const char* text) {
    const auto time = [](int ms) {
        return QStringLiteral("00:00:%1,%2")
            .arg(ms / 1000, 2, 10, QLatin1Char('0'))
            .arg(ms % 1000, 3, 10, QLatin1Char('0'));
    };
    return QStringLiteral("%1\n%2 --> %3\n%4\n\n")
        .arg(number)
        .arg(time(startMs), time(endMs), QString::fromUtf8(text))
        .toUtf8();
}

// The middle of the video's right half, where the colour tells the second.
QRect watchedArea(const PageGeometry& page) {
    const QRect video = page.videoArea();
    return QRect(video.width() / 2, video.height() / 4, video.width() / 2, video.height() / 2);
}

// The seconds shown, in order, until the picture has held still for longer than a second of the
// video shows one colour (and at least `atLeastMs` after the start, so that a play that has not
// begun yet is not taken for a pause).
std::vector<int> secondsUntilStill(const e2e::HostSession& host, const QRect& watched, int atLeastMs) {
    QElapsedTimer clock;
    clock.start();
    QElapsedTimer still;
    still.start();
    std::vector<int> seconds;
    QImage last;
    e2e::waitFor(
        [&] {
            const QImage now = host.grab(watched);
            const int second = e2e::secondShown(now);
            if (seconds.empty() || seconds.back() != second) seconds.push_back(second);
            if (now != last) still.restart();
            last = now;
            return clock.elapsed() > atLeastMs && still.elapsed() > 1300;
        },
        20000, 10);
    return seconds;
}

std::string text(const std::vector<int>& seconds) {
    std::string out;
    for (int s : seconds) out += std::to_string(s) + ' ';
    return out;
}

// The thin light-blue bar at the left edge of a row marks the cue being played.
bool rowMarked(const e2e::HostSession& host, const PageGeometry& page, int row) {
    const QColor c =
        host.grab(QRect(page.cueRow(row).left() + 1, page.cueRow(row).center().y(), 1, 1)).pixelColor(0, 0);
    return std::abs(c.red() - 0x03) < 16 && std::abs(c.green() - 0xA9) < 16 && std::abs(c.blue() - 0xF4) < 16;
}

class StudyEndToEnd : public e2e::EndToEndTest {};

TEST_P(StudyEndToEnd, TheSettingsSheetFromTheMenuAndItsKeyAndTheSettingsSurviveARestart) {
    e2e::HostSession host(display, home.path(), kHost, localHour());
    ASSERT_TRUE(rememberLesson(host, cue(1, 500, 1500, "One") + cue(2, 3000, 4000, "Two"))) << "ffmpeg failed";
    ASSERT_TRUE(host.start()) << host.failure().toStdString();
    const PageGeometry page{host.windowGeometry().size()};
    const StudySheet sheet{page.window};
    ASSERT_TRUE(e2e::waitFor([&] { return e2e::secondShown(host.grab(watchedArea(page))) >= 0; }, 20000)) << "no video";

    // A right click on the video: the menu, and its one entry opens the sheet.
    const QPoint onVideo(page.videoArea().width() / 3, page.videoArea().height() / 2);
    host.click(onVideo, 3);
    const std::optional<QString> menu = host.waitForOtherWindow();
    ASSERT_TRUE(menu) << "no menu";
    ASSERT_TRUE(screenshot("study-1-menu"));
    host.click(onVideo + QPoint(40, 14));
    ASSERT_TRUE(host.waitForWindowGone(*menu));
    ASSERT_TRUE(e2e::waitFor([&] { return e2e::sheetIsUp(host.grab(sheet.area())); }, 5000)) << "no study sheet";
    ASSERT_TRUE(host.waitUntilStill(sheet.area()));
    ASSERT_TRUE(screenshot("study-2-sheet-from-menu"));

    // Four plays a tap, and the stop at every cue: each change is stored at once.
    host.click(sheet.more(0));
    ASSERT_TRUE(e2e::waitFor([&] { return host.setting("study_plays_per_tap").toInt() == 4; }, 5000))
        << "plays per tap not stored";
    host.click(sheet.toggle(4));
    ASSERT_TRUE(e2e::waitFor([&] { return host.setting("study_stop_at_every_cue").toInt() == 1; }, 5000))
        << "stop at every cue not stored";
    ASSERT_TRUE(host.waitUntilStill(sheet.area()));
    const QImage changed = host.grab(sheet.rows());
    ASSERT_TRUE(screenshot("study-3-sheet-changed"));

    // Escape closes it; Ctrl+, opens it again, showing what was chosen.
    host.focus(host.windowId());
    host.key(QStringLiteral("Escape"));
    ASSERT_TRUE(e2e::waitFor([&] { return !e2e::sheetIsUp(host.grab(sheet.area())); }, 5000)) << "the sheet stayed";
    ASSERT_TRUE(host.waitUntilStill(QRect()));
    host.key(QStringLiteral("ctrl+comma"));
    ASSERT_TRUE(e2e::waitFor([&] { return e2e::sheetIsUp(host.grab(sheet.area())); }, 5000)) << "no sheet from Ctrl+,";
    ASSERT_TRUE(host.waitUntilStill(sheet.area()));
    EXPECT_EQ(host.grab(sheet.rows()), changed) << "the sheet shows other values";
    host.key(QStringLiteral("Escape"));
    ASSERT_TRUE(host.waitUntilStill(QRect()));

    // The offset: three steps later, stored under the video's name.
    for (int i = 0; i < 3; ++i) host.key(QStringLiteral("bracketright"));
    ASSERT_TRUE(e2e::waitFor([&] { return host.setting("subtitle_offset_ms_lesson").toInt() == 300; }, 5000))
        << "offset not stored: " << host.setting("subtitle_offset_ms_lesson").toString().toStdString();
    ASSERT_TRUE(screenshot("study-4-offset-message"));
    // The rows without the bar at their left edge, which marks the cue being played.
    const QRect rows = page.cueArea().adjusted(kCueMarkWidth, 0, 0, 0);
    ASSERT_TRUE(host.waitUntilStill(rows));
    const QImage shiftedRows = host.grab(rows);
    ASSERT_TRUE(host.stop());
    EXPECT_FALSE(host.errorOutput().contains("Unhandled Exception")) << host.errorOutput().toStdString();

    // After a restart: the same sheet, the same shifted rows.
    e2e::HostSession again(display, home.path(), kHost, localHour());
    ASSERT_TRUE(again.start()) << again.failure().toStdString();
    ASSERT_TRUE(e2e::waitFor([&] { return again.grab(rows) == shiftedRows; }, 20000))
        << "the rows do not show the stored offset";
    again.focus(again.windowId());
    again.key(QStringLiteral("ctrl+comma"));
    ASSERT_TRUE(e2e::waitFor([&] { return e2e::sheetIsUp(again.grab(sheet.area())); }, 5000)) << "no sheet";
    ASSERT_TRUE(again.waitUntilStill(sheet.area()));
    EXPECT_EQ(again.grab(sheet.rows()), changed) << "the settings did not survive the restart";
    ASSERT_TRUE(screenshot("study-5-after-restart"));
    ASSERT_TRUE(again.stop());
    EXPECT_EQ(again.setting("study_plays_per_tap").toInt(), 4);
    EXPECT_EQ(again.setting("subtitle_offset_ms_lesson").toInt(), 300);
}

TEST_P(StudyEndToEnd, TheStopAtEveryCueHoldsEachCuesEndUntilSpacePlaysOn) {
    e2e::HostSession host(display, home.path(), kHost, localHour());
    // Each stop (the cue's end + 0.3 s) falls in the second after the cue's last one.
    ASSERT_TRUE(rememberLesson(host, cue(1, 500, 1400, "One") + cue(2, 3000, 4400, "Two") + cue(3, 6200, 7300, "Three"),
                               {{QStringLiteral("study_stop_at_every_cue"), 1}}))
        << "ffmpeg failed";
    ASSERT_TRUE(host.start()) << host.failure().toStdString();
    const PageGeometry page{host.windowGeometry().size()};
    const QRect watched = watchedArea(page);

    // The restored video plays from its start and holds at the first cue's end.
    std::vector<int> seconds = secondsUntilStill(host, watched, 1000);
    EXPECT_EQ(seconds.back(), 1) << text(seconds);
    EXPECT_TRUE(rowMarked(host, page, 0));
    ASSERT_TRUE(screenshot("study-stop-1-first-cue"));

    // Space plays on to the end of the next cue, and holds again.
    for (const auto& [row, second] : {std::pair{1, 4}, std::pair{2, 7}}) {
        host.focus(host.windowId());
        host.key(QStringLiteral("space"));
        seconds = secondsUntilStill(host, watched, 1000);
        EXPECT_EQ(seconds.back(), second) << "cue " << row + 1 << ": " << text(seconds);
        EXPECT_GE(seconds.size(), 2u) << "cue " << row + 1 << " did not play: " << text(seconds);
        EXPECT_TRUE(rowMarked(host, page, row)) << "cue " << row + 1;
        EXPECT_FALSE(rowMarked(host, page, row - 1)) << "cue " << row;
    }
    ASSERT_TRUE(screenshot("study-stop-2-third-cue"));
    ASSERT_TRUE(host.stop());
    EXPECT_FALSE(host.errorOutput().contains("Unhandled Exception")) << host.errorOutput().toStdString();
}

TEST_P(StudyEndToEnd, TheOffsetMovesWhereATapLands) {
    e2e::HostSession host(display, home.path(), kHost, localHour());
    // One play a tap; cue 2 (2.1 to 2.4 s, played until about 2.7 s) shows second 2 alone, and
    // second 3 alone a second later.
    ASSERT_TRUE(rememberLesson(host, cue(1, 200, 600, "One") + cue(2, 2100, 2400, "Two"),
                               {{QStringLiteral("study_plays_per_tap"), 1}}))
        << "ffmpeg failed";
    ASSERT_TRUE(host.start()) << host.failure().toStdString();
    const PageGeometry page{host.windowGeometry().size()};
    const QRect watched = watchedArea(page);
    // The restored video plays from its start: Space pauses it there, once its picture shows.
    const auto pausedAtTheStart = [&](e2e::HostSession& on) {
        if (!e2e::waitFor([&] { return e2e::colourVideoShown(on.grab(watched)); }, 20000)) return false;
        on.focus(on.windowId());
        on.key(QStringLiteral("space"));
        secondsUntilStill(on, watched, 0);
        return true;
    };
    ASSERT_TRUE(pausedAtTheStart(host));

    const auto tapCue2 = [&](e2e::HostSession& on) {
        const int before = e2e::secondShown(on.grab(watched));
        on.click(page.cueRow(1).center());
        std::vector<int> seconds = secondsUntilStill(on, watched, 600);
        // What was shown before the tap's seek landed is not the tap's.
        if (seconds.size() > 1 && seconds.front() == before) seconds.erase(seconds.begin());
        return seconds;
    };
    std::vector<int> seconds = tapCue2(host);
    EXPECT_EQ(seconds, std::vector<int>{2}) << text(seconds);
    const QImage unshiftedRow = host.grab(page.cueRow(1));

    // A second later: the tap lands a second later, and the row says so.
    host.focus(host.windowId());
    host.key(QStringLiteral("braceright"));
    ASSERT_TRUE(e2e::waitFor([&] { return host.setting("subtitle_offset_ms_lesson").toInt() == 1000; }, 5000));
    ASSERT_TRUE(screenshot("study-offset-1-later"));
    seconds = tapCue2(host);
    EXPECT_EQ(seconds.back(), 3) << text(seconds);
    EXPECT_EQ(std::count(seconds.begin(), seconds.end(), 2), 0) << text(seconds);
    EXPECT_NE(host.grab(page.cueRow(1)), unshiftedRow) << "the row shows the old times";
    ASSERT_TRUE(host.stop());

    // The offset stays with the video after a restart; the reset key takes it back.
    e2e::HostSession again(display, home.path(), kHost, localHour());
    ASSERT_TRUE(again.start()) << again.failure().toStdString();
    ASSERT_TRUE(pausedAtTheStart(again));
    seconds = tapCue2(again);
    EXPECT_EQ(seconds.back(), 3) << "after the restart: " << text(seconds);
    again.focus(again.windowId());
    again.key(QStringLiteral("backslash"));
    ASSERT_TRUE(e2e::waitFor([&] { return again.setting("subtitle_offset_ms_lesson").toInt() == 0; }, 5000));
    seconds = tapCue2(again);
    EXPECT_EQ(seconds.back(), 2) << "after the reset: " << text(seconds);
    ASSERT_TRUE(screenshot("study-offset-2-reset"));
    ASSERT_TRUE(again.stop());
    EXPECT_FALSE(again.errorOutput().contains("Unhandled Exception")) << again.errorOutput().toStdString();
}

E2E_AT_ANY_HOUR(StudyEndToEnd);

}  // namespace
