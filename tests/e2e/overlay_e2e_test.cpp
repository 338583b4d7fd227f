// The controls over the video in the real TessaHost, driven with real pointer input: a click
// hides and shows the bars, a double click pauses and plays, a drag seeks where the bubble said,
// the lock holds, and a control that is not shown takes no click. The video is one ffmpeg
// makes: a flat grey whose brightness steps up once a second, so the frame on the screen tells
// which second is shown.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cmath>

#include "e2e_harness.h"
#include "end_to_end_test.h"
#include "player_page.h"
#include "video/test_videos.h"

namespace {

const QString kHost = QStringLiteral(TESSA_BIN_DIR "/TessaHost");
constexpr int kSeconds = 20;

// The luma of second s; the screen shows it as grey (Y − 16) × 255 / 219.
int lumaOf(int second) {
    return 64 + 8 * second;
}
double greyOf(int second) {
    return (lumaOf(second) - 16) * 255.0 / 219.0;
}

bool makeSteppedVideo(const QString& path) {
    return !testing_support::runFfmpeg(QStringLiteral("-f lavfi -i color=c=gray:s=320x180:r=25:d=%1 "
                                                      "-vf geq=lum='64+8*floor(T)':cb=128:cr=128 "
                                                      "-c:v libx264 -preset ultrafast -g 25 -pix_fmt yuv420p -f mp4")
                                           .arg(kSeconds),
                                       path)
                .isEmpty();
}

class OverlayEndToEnd : public e2e::EndToEndTest {
protected:
    std::unique_ptr<e2e::HostSession> host;
    // Window coordinates: the video area is 600 x 338 at the top.
    const QPoint centre{300, 169};
    const QPoint probe = e2e::BarProbes::probe;
    const QPoint lockIcon{12, 169};
    // On the bottom bar: the play button at its left end, the slider's track at two thirds of
    // the video.
    const QPoint playButton{21, 318};
    const QPoint sliderTrack{300, 318};

    void SetUp() override {
        EndToEndTest::SetUp();
        if (HasFatalFailure()) return;
        host = std::make_unique<e2e::HostSession>(display, home.path(), kHost, localHour());
        // The lesson is already in the documents folder and remembered as the last one opened.
        QDir().mkpath(host->documentsDirectory());
        ASSERT_TRUE(makeSteppedVideo(host->documentsDirectory() + "/lesson.MP4"));
        QDir().mkpath(host->configDirectory());
        QFile settings(host->configDirectory() + "/settings.json");
        ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
        settings.write(R"({"click_key": "lesson"})");
        settings.close();
        ASSERT_TRUE(host->start()) << host->failure().toStdString();
    }
    void TearDown() override {
        if (!host) return;
        EXPECT_TRUE(host->stop());
        EXPECT_FALSE(host->errorOutput().contains("Unhandled Exception")) << host->errorOutput().toStdString();
    }

    QImage screen() const { return host->grab(QRect(0, 0, 600, 338)); }
    double videoGrey() const { return e2e::meanGrey(screen(), probe); }
    // Which second the frame shows.
    int shownSecond() const { return int(std::lround((videoGrey() - greyOf(0)) / (greyOf(1) - greyOf(0)))); }
    bool barsShown() const { return e2e::barsShownOn(screen()); }
    bool barsHidden() const { return e2e::barsHiddenOn(screen()); }
    // The frame does not change for a while: paused.
    bool staysStill(int ms = 1600) const {
        const double before = videoGrey();
        return !e2e::waitFor([&] { return std::abs(videoGrey() - before) > 4; }, ms);
    }
    bool moves(int ms = 2500) const {
        const double before = videoGrey();
        return e2e::waitFor([&] { return std::abs(videoGrey() - before) > 4; }, ms);
    }
    void xdotool(const QStringList& args) const { display.run(QStringLiteral("xdotool"), args); }
    QPoint onScreen(QPoint inWindow) const { return host->windowGeometry().topLeft() + inWindow; }
    void doubleClick(QPoint inWindow) const {
        const QPoint at = onScreen(inWindow);
        xdotool({"mousemove", QString::number(at.x()), QString::number(at.y()), "click", "--repeat", "2", "--delay",
                 "80", "1"});
    }
    // Presses at `from`, moves by `dx` in steps of at most 25 pixels; the button stays down.
    void dragBy(QPoint from, int dx) const {
        host->pressMouse(from);
        const int steps = std::max(1, std::abs(dx) / 25);
        for (int i = 1; i <= steps; ++i) {
            const QPoint at = onScreen(from + QPoint(dx * i / steps, 0));
            xdotool({"mousemove", QString::number(at.x()), QString::number(at.y())});
        }
    }
    // The seek bubble: a near-black box in the middle of the video.
    bool bubbleShown() const { return e2e::meanGrey(screen(), centre + QPoint(0, -14)) < 60; }
};

TEST_P(OverlayEndToEnd, ClickDoubleClickDragAndLock) {
    // The remembered lesson opens with the bars shown.
    ASSERT_TRUE(e2e::waitFor([&] { return barsShown(); }, 20000)) << "no video with bars";
    screenshot("overlay-e2e-bars-shown");

    // A click hides the bars, the next click shows them.
    host->click(centre);
    ASSERT_TRUE(e2e::waitFor([&] { return barsHidden(); }, 3000));
    screenshot("overlay-e2e-bars-hidden");
    host->click(centre);
    ASSERT_TRUE(e2e::waitFor([&] { return barsShown(); }, 3000));

    // A double click pauses, another plays, a third pauses again.
    ASSERT_TRUE(moves());
    doubleClick(centre);
    ASSERT_TRUE(e2e::waitFor([&] { return staysStill(); }, 4000)) << "still playing";
    doubleClick(centre);
    EXPECT_TRUE(moves()) << "did not play again";
    doubleClick(centre);
    ASSERT_TRUE(e2e::waitFor([&] { return staysStill(); }, 4000)) << "still playing";

    // A drag far to the left goes to the start; a drag of a quarter of the width to the right
    // then shows 快进至：00:05 and seeks to 5 s of the 20.
    dragBy(QPoint(500, 250), -480);
    host->releaseMouse();
    ASSERT_TRUE(e2e::waitFor([&] { return shownSecond() == 0; }, 5000)) << "at second " << shownSecond();
    dragBy(QPoint(150, 250), 150);
    ASSERT_TRUE(e2e::waitFor([&] { return bubbleShown(); }, 3000));
    screenshot("overlay-e2e-seek-bubble");
    host->releaseMouse();
    ASSERT_TRUE(e2e::waitFor([&] { return !bubbleShown(); }, 3000));
    ASSERT_TRUE(e2e::waitFor([&] { return shownSecond() == 5; }, 5000)) << "at second " << shownSecond();
    EXPECT_NEAR(videoGrey(), greyOf(5), 4);

    // The lock: the bars go, and clicks, double clicks and drags do nothing until it is undone.
    if (!barsShown()) host->click(centre);
    ASSERT_TRUE(e2e::waitFor([&] { return barsShown(); }, 3000));
    host->click(lockIcon);
    ASSERT_TRUE(e2e::waitFor([&] { return barsHidden(); }, 3000));
    screenshot("overlay-e2e-locked");
    host->click(centre);
    doubleClick(centre);
    EXPECT_TRUE(staysStill()) << "a double click played while locked";
    dragBy(QPoint(150, 250), 150);
    EXPECT_FALSE(e2e::waitFor([&] { return bubbleShown(); }, 600));
    host->releaseMouse();
    EXPECT_TRUE(staysStill(800));
    EXPECT_EQ(shownSecond(), 5);
    EXPECT_TRUE(barsHidden());
    host->click(lockIcon);
    EXPECT_TRUE(e2e::waitFor([&] { return barsShown(); }, 3000));
}

TEST_P(OverlayEndToEnd, HiddenControlsTakeNoClicks) {
    ASSERT_TRUE(e2e::waitFor([&] { return barsShown(); }, 20000)) << "no video with bars";
    host->click(centre);
    ASSERT_TRUE(e2e::waitFor([&] { return barsHidden(); }, 3000));

    // The hidden padlock: the click is a tap on the video, which shows the bars and locks
    // nothing, so a double click still pauses. The bars shown while playing go again by
    // themselves.
    host->click(lockIcon);
    ASSERT_TRUE(e2e::waitFor([&] { return barsShown(); }, 3000)) << "the click did not reach the video";
    screenshot("overlay-e2e-hidden-padlock-clicked");
    doubleClick(centre);
    ASSERT_TRUE(e2e::waitFor([&] { return staysStill(); }, 4000)) << "locked: a double click did not pause";
    ASSERT_TRUE(e2e::waitFor([&] { return barsHidden(); }, 5000));
    const int second = shownSecond();

    // The hidden play button: the bars show, the video stays paused.
    host->click(playButton);
    ASSERT_TRUE(e2e::waitFor([&] { return barsShown(); }, 3000)) << "the click did not reach the video";
    EXPECT_TRUE(staysStill()) << "the hidden play button played";

    // The hidden slider: the bars show, nothing is sought.
    host->click(centre);
    ASSERT_TRUE(e2e::waitFor([&] { return barsHidden(); }, 3000));
    host->click(sliderTrack);
    ASSERT_TRUE(e2e::waitFor([&] { return barsShown(); }, 3000)) << "the click did not reach the video";
    EXPECT_TRUE(staysStill(800)) << "the hidden slider sought";
    EXPECT_EQ(shownSecond(), second);

    // Locked, the slider under the hidden bar seeks nothing either.
    host->click(lockIcon);
    ASSERT_TRUE(e2e::waitFor([&] { return barsHidden(); }, 3000));
    host->click(sliderTrack);
    EXPECT_TRUE(staysStill(800)) << "the slider sought while locked";
    EXPECT_EQ(shownSecond(), second);
    EXPECT_TRUE(barsHidden());
    screenshot("overlay-e2e-locked-slider-clicked");
    host->click(lockIcon);
    EXPECT_TRUE(e2e::waitFor([&] { return barsShown(); }, 3000));
}

E2E_AT_ANY_HOUR(OverlayEndToEnd);

}  // namespace
