// A learner whose subtitle file is two seconds late aligns it in the real TessaHost: "对齐字幕"
// from the study settings sheet, the offer in the bar above the buttons, 调整, and a tap then
// lands on the line that is spoken. The video shows its second in colour; its sound speaks one
// English word per line, at known times.
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>

#include "e2e_harness.h"
#include "end_to_end_test.h"
#include "player_page.h"
#include "support/spoken_words.h"
#include "video/test_videos.h"

namespace {

using e2e::PageGeometry;

const QString kHost = QStringLiteral(TESSA_BIN_DIR "/TessaHost");

// Second k of the video is one flat colour: red, green and blue each 30 + 60 × one base-4 digit
// of k (k mod 64), so that the second can be read back from the screen.
constexpr int kLengthSeconds = 96;

int secondShown(const QImage& image) {
    if (image.isNull()) return -1;
    const QColor c = image.pixelColor(image.width() / 2, image.height() / 2);
    const auto digit = [](int channel) {
        const int d = int(std::lround((channel - 30) / 60.0));
        return std::abs(channel - (30 + 60 * d)) < 20 && d >= 0 && d < 4 ? d : -1;
    };
    const int r = digit(c.red()), g = digit(c.green()), b = digit(c.blue());
    return r < 0 || g < 0 || b < 0 ? -1 : r + 4 * g + 16 * b;
}

// Makes "lesson.MP4" in `folder`: the colour seconds and the spoken words.
bool makeSpeakingVideo(const QString& folder, std::vector<testing_support::SpokenWord>& words) {
    QStringList inputs;
    QString filter;
    if (!testing_support::soundInputs(folder, words, kLengthSeconds, inputs, filter)) return false;
    const int picture = int(inputs.count(QStringLiteral("-i")));
    inputs << "-f"
           << "lavfi"
           << "-i" << QStringLiteral("color=c=black:s=320x180:r=25:d=%1").arg(kLengthSeconds);
    filter += QStringLiteral(
                  ";[%1]geq=r='30+60*mod(floor(T),4)':g='30+60*mod(floor(floor(T)/4),4)':"
                  "b='30+60*mod(floor(floor(T)/16),4)'[picture]")
                  .arg(picture);
    return testing_support::runProgram("ffmpeg", QStringList{"-v", "error", "-y"}
                                                     << inputs << "-filter_complex" << filter << "-map"
                                                     << "[picture]"
                                                     << "-map"
                                                     << "[sound]"
                                                     << "-c:v"
                                                     << "libx264"
                                                     << "-preset"
                                                     << "ultrafast"
                                                     << "-g"
                                                     << "25"
                                                     << "-pix_fmt"
                                                     << "yuv420p"
                                                     << "-c:a"
                                                     << "aac"
                                                     << "-t" << QString::number(kLengthSeconds)
                                                     << folder + QStringLiteral("/lesson.MP4"));
}

QByteArray srtOf(const std::vector<testing_support::SpokenWord>& lines, double lateBy) {
    const auto time = [](double seconds) {
        const int ms = int(std::lround(seconds * 1000));
        return QStringLiteral("00:%1:%2,%3")
            .arg(ms / 60000, 2, 10, QLatin1Char('0'))
            .arg(ms / 1000 % 60, 2, 10, QLatin1Char('0'))
            .arg(ms % 1000, 3, 10, QLatin1Char('0'));
    };
    QString srt;
    for (std::size_t i = 0; i < lines.size(); ++i)
        srt += QStringLiteral("%1\n%2 --> %3\n%4\n\n")
                   .arg(i + 1)
                   .arg(time(lines[i].start + lateBy), time(lines[i].end + lateBy), QString::fromLatin1(lines[i].word));
    return srt.toUtf8();
}

// The study settings sheet: the bottom 45 % of the window, a header 57 high, six rows; "对齐字幕"
// ends the last one, 16 in from the right.
QPoint alignButton(QSize window) {
    const int top = window.height() - int(std::lround(window.height() * 0.45));
    const double row = (window.height() - top - 57) / 6.0;
    return QPoint(window.width() - 16 - 36, int(top + 57 + 5.5 * row));
}

// The alignment's bar: the dark band right above the four buttons; empty while none shows.
QRect alignBar(const e2e::HostSession& host, const PageGeometry& page) {
    const QImage column = host.grab(QRect(4, 0, 1, page.window.height()));
    const auto isBar = [&](int y) {
        const QColor c = column.pixelColor(0, y);
        return std::abs(c.red() - 0x32) < 6 && std::abs(c.green() - 0x32) < 6 && std::abs(c.blue() - 0x32) < 6;
    };
    int bottom = page.button(0).y() - 18 - 1;
    while (bottom > page.videoBottom() && !isBar(bottom)) --bottom;
    if (bottom <= page.videoBottom() || bottom < page.button(0).y() - 18 - 20) return QRect();
    int top = bottom;
    while (top > page.videoBottom() && isBar(top - 1)) --top;
    return QRect(0, top, page.window.width(), bottom - top + 1);
}

// Whether the list shows rows: their texts are light blue, on white by day and black by night.
bool showsCues(const QImage& list) {
    for (int y = 0; y < list.height(); y += 2)
        for (int x = 0; x < list.width(); x += 2) {
            const QColor c = list.pixelColor(x, y);
            if (c.blue() > 200 && c.red() < 80 && c.green() > 120) return true;
        }
    return false;
}

// Where the video's second is read: the right half of the picture, clear of the controls.
QRect watchedArea(const PageGeometry& page) {
    const QRect video = page.videoArea();
    return QRect(video.width() / 2, video.height() / 4, video.width() / 2, video.height() / 2);
}

class AlignEndToEnd : public e2e::EndToEndTest {};

TEST_P(AlignEndToEnd, ALateFileIsAlignedFromTheSettingsAndATapLandsOnTheSpokenLine) {
    e2e::HostSession host(display, home.path(), kHost, localHour());
    const QString docs = host.documentsDirectory();
    QDir().mkpath(docs);
    QDir().mkpath(host.configDirectory());
    std::vector<testing_support::SpokenWord> lines = testing_support::lessonWords(kLengthSeconds);
    ASSERT_TRUE(makeSpeakingVideo(docs, lines)) << "espeak-ng or ffmpeg failed";
    constexpr double kLate = 2.0;
    ASSERT_FALSE(testing_support::writeFile(docs + QStringLiteral("/lesson.srt"), srtOf(lines, kLate)).isEmpty());
    ASSERT_FALSE(
        testing_support::writeFile(host.configDirectory() + QStringLiteral("/settings.json"),
                                   QJsonDocument(QJsonObject{{QStringLiteral("click_key"), QStringLiteral("lesson")},
                                                             {QStringLiteral("study_plays_per_tap"), 1}})
                                       .toJson())
            .isEmpty());
    ASSERT_TRUE(host.start()) << host.failure().toStdString();
    const PageGeometry page{host.windowGeometry().size()};
    const QRect watched = watchedArea(page);
    ASSERT_TRUE(e2e::waitFor([&] { return secondShown(host.grab(watched)) >= 0; }, 20000)) << "no video";
    host.focus(host.windowId());
    host.key(QStringLiteral("space"));

    // A tap on the third cue: the first second shown once the seek has landed.
    const auto landsOn = [&](int row) {
        const int before = secondShown(host.grab(watched));
        host.click(page.cueRow(row).center());
        int landed = before;
        e2e::waitFor(
            [&] {
                landed = secondShown(host.grab(watched));
                return landed >= 0 && landed != before;
            },
            10000, 10);
        host.waitUntilStill(watched);
        return landed;
    };
    const int third = int(std::floor(lines[2].start));
    ASSERT_EQ(landsOn(2), int(std::floor(lines[2].start + kLate)) % 64) << "the file is not late to begin with";

    // 对齐字幕 from the study settings (Ctrl+,).
    host.focus(host.windowId());
    host.key(QStringLiteral("ctrl+comma"));
    const QRect sheet(0, page.window.height() - int(std::lround(page.window.height() * 0.45)), page.window.width(),
                      int(std::lround(page.window.height() * 0.45)));
    ASSERT_TRUE(e2e::waitFor([&] { return e2e::sheetIsUp(host.grab(sheet)); }, 5000)) << "no study sheet";
    ASSERT_TRUE(host.waitUntilStill(sheet));
    ASSERT_TRUE(screenshot("align-1-sheet"));
    host.click(alignButton(page.window));

    // The bar shows the progress, then the offer, which the console line names; the window is
    // not held meanwhile.
    ASSERT_TRUE(e2e::waitFor([&] { return !alignBar(host, page).isEmpty(); }, 10000)) << "no bar";
    ASSERT_TRUE(host.waitForConsoleLine(
        [](const QString& line) {
            return line.startsWith(QStringLiteral("字幕晚了 2.0")) || line.startsWith(QStringLiteral("字幕晚了 1.9"));
        },
        60000))
        << host.consoleLines().join(QLatin1Char('\n')).toStdString();
    const QRect bar = alignBar(host, page);
    ASSERT_FALSE(bar.isEmpty());
    EXPECT_TRUE(host.setting("subtitle_offset_ms_lesson").isNull()) << "changed before 调整";
    host.waitUntilStill(bar);
    ASSERT_TRUE(screenshot("align-2-offer"));
    // 调整: the second of the two buttons, 64 wide, at the bar's right end.
    host.click(QPoint(bar.width() - 8 - 64 - 6 - 32, bar.center().y()));
    ASSERT_TRUE(e2e::waitFor([&] { return !host.setting("subtitle_offset_ms_lesson").isNull(); }, 5000));
    EXPECT_NEAR(host.setting("subtitle_offset_ms_lesson").toDouble(), -kLate * 1000, 60);
    ASSERT_TRUE(e2e::waitFor([&] { return alignBar(host, page).isEmpty(); }, 5000));

    EXPECT_EQ(landsOn(2), third % 64) << "the tap does not land on the spoken word";
    EXPECT_EQ(landsOn(1), int(std::floor(lines[1].start)) % 64);
    ASSERT_TRUE(screenshot("align-3-aligned"));
    ASSERT_TRUE(host.stop());
    EXPECT_FALSE(host.errorOutput().contains("Unhandled Exception")) << host.errorOutput().toStdString();
}

// A, then 保持: the offer goes and the file keeps its times. A video without sound is refused
// with a word, and nothing changes.
TEST_P(AlignEndToEnd, TheKeyOffersKeepChangesNothingAndAVideoWithoutSoundIsRefused) {
    e2e::HostSession host(display, home.path(), kHost, localHour());
    const QString docs = host.documentsDirectory();
    QDir().mkpath(docs);
    QDir().mkpath(host.configDirectory());
    std::vector<testing_support::SpokenWord> lines = testing_support::lessonWords(kLengthSeconds);
    ASSERT_TRUE(makeSpeakingVideo(docs, lines)) << "espeak-ng or ffmpeg failed";
    ASSERT_FALSE(testing_support::writeFile(docs + QStringLiteral("/lesson.srt"), srtOf(lines, 2.0)).isEmpty());
    const QString silent = testing_support::makeVideo(docs, {"silent.MP4", 320, 180, 3, false});
    ASSERT_FALSE(silent.isEmpty()) << "ffmpeg failed";
    ASSERT_FALSE(testing_support::writeFile(docs + QStringLiteral("/silent.srt"), srtOf(lines, 0)).isEmpty());
    const auto remember = [&](const char* name) {
        return !testing_support::writeFile(host.configDirectory() + QStringLiteral("/settings.json"),
                                           QJsonDocument(QJsonObject{{QStringLiteral("click_key"), name}}).toJson())
                    .isEmpty();
    };
    ASSERT_TRUE(remember("lesson"));
    ASSERT_TRUE(host.start()) << host.failure().toStdString();
    const PageGeometry page{host.windowGeometry().size()};
    ASSERT_TRUE(host.waitForConsoleLine("Found file in App Docs: " + docs + "/lesson.MP4"));
    // The video open and its cues listed: A aligns only what is open.
    ASSERT_TRUE(e2e::waitFor([&] { return secondShown(host.grab(watchedArea(page))) >= 0; }, 20000)) << "no video";
    ASSERT_TRUE(e2e::waitFor([&] { return showsCues(host.grab(page.cueArea())); }, 10000)) << "no cues";

    host.focus(host.windowId());
    host.key(QStringLiteral("a"));
    ASSERT_TRUE(host.waitForConsoleLine(
        [](const QString& line) {
            return line.startsWith(QStringLiteral("字幕晚了 2.0")) || line.startsWith(QStringLiteral("字幕晚了 1.9"));
        },
        60000))
        << host.consoleLines().join(QLatin1Char('\n')).toStdString();
    ASSERT_TRUE(e2e::waitFor([&] { return !alignBar(host, page).isEmpty(); }, 5000)) << "no offer";
    const QRect bar = alignBar(host, page);
    // 保持: the last button, 64 wide, 8 in from the bar's right end.
    host.click(QPoint(bar.width() - 8 - 32, bar.center().y()));
    ASSERT_TRUE(e2e::waitFor([&] { return alignBar(host, page).isEmpty(); }, 5000)) << "the offer stays";
    ASSERT_TRUE(host.waitUntilStill(QRect()));
    ASSERT_TRUE(screenshot("align-4-kept"));
    EXPECT_TRUE(host.setting("subtitle_offset_ms_lesson").isNull()) << "保持 changed the offset";
    ASSERT_TRUE(host.stop());

    ASSERT_TRUE(remember("silent"));
    e2e::HostSession again(display, home.path(), kHost, localHour());
    ASSERT_TRUE(again.start()) << again.failure().toStdString();
    ASSERT_TRUE(again.waitForConsoleLine("Found file in App Docs: " + docs + "/silent.MP4"));
    // Open (it plays its three seconds and stays on the last frame) and its cues listed.
    ASSERT_TRUE(again.waitUntilStill(page.videoArea())) << "the video does not open";
    ASSERT_TRUE(e2e::waitFor([&] { return showsCues(again.grab(page.cueArea())); }, 10000)) << "no cues";
    again.focus(again.windowId());
    again.key(QStringLiteral("a"));
    ASSERT_TRUE(again.waitForConsoleLine("视频没有声音，无法对齐字幕", 20000))
        << again.consoleLines().join(QLatin1Char('\n')).toStdString();
    ASSERT_TRUE(screenshot("align-5-no-sound"));
    EXPECT_TRUE(alignBar(again, page).isEmpty());
    EXPECT_TRUE(again.setting("subtitle_offset_ms_silent").isNull());
    ASSERT_TRUE(again.stop());
    EXPECT_FALSE(again.errorOutput().contains("Unhandled Exception")) << again.errorOutput().toStdString();
}

E2E_AT_ANY_HOUR(AlignEndToEnd);

}  // namespace
