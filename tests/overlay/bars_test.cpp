// The top and bottom bars, the lock icon, the play button and the progress slider.
#include <toolkit/icon_button.h>
#include <toolkit/opacity_fade.h>

#include <QTest>

#include "overlay_fixture.h"
#include "widget/lock_icon.h"
#include "widget/video_player_bottom.h"
#include "widget/video_player_button.h"
#include "widget/video_player_slider.h"
#include "widget/video_player_top.h"

// The registration of App's bundled resources.
int qInitResources_assets();
// Declared at global scope, where the generated functions live; inside the namespace below they
// would name something else. The registration is shared by the process, so a test that removes it
// must put it back.
int qCleanupResources_assets();

using app::VideoPlayerUtils;
using namespace overlay_testing;
using testing_support::runUntil;

namespace {

// A window holding the three overlay views over a 600-wide video area, as the page places them.
struct BarsWindow {
    // Declared first and so destroyed last: the three views go before their state widgets, which
    // the window deletes through the area.
    QWidget window;
    QWidget* area;
    app::VideoPlayerTop top;
    app::VideoPlayerBottom bottom;
    // The callback captures this, so the struct must stay where it was built. It counts how often
    // the page would be told of a lock change.
    app::LockIcon lock{[this] { ++lockChanges; }};
    int lockChanges = 0;
    // Plain pointers into the widget tree. A test may delete a state itself, after which its
    // pointer here must not be used.
    app::detail::VideoPlayerTopState* topState;
    app::detail::VideoPlayerBottomState* bottomState;
    app::detail::LockIconState* lockState;

    // The area keeps its 600 by 337 whatever the window's size, so resizing the window changes the
    // shape the icons follow but not the layout of the strips.
    explicit BarsWindow(QSize size = {600, 800}) {
        window.resize(size);
        area = new QWidget(&window);
        area->setGeometry(0, 0, 600, 337);
        topState = static_cast<app::detail::VideoPlayerTopState*>(top.createWidget());
        lockState = static_cast<app::detail::LockIconState*>(lock.createWidget());
        bottomState = static_cast<app::detail::VideoPlayerBottomState*>(bottom.createWidget());
        // Each state fills the whole area, and later siblings stack above earlier ones: the top
        // bar lies lowest, the lock icon over it and the bottom bar in front.
        for (QWidget* w :
             {static_cast<QWidget*>(topState), static_cast<QWidget*>(lockState), static_cast<QWidget*>(bottomState)}) {
            w->setParent(area);
            w->setGeometry(area->rect());
        }
        // Shown after the states have their parent, so that they appear together with the window.
        window.show();
    }
    static bool settled(toolkit::OpacityFade* fade) {
        // False means the fade was still running after two seconds.
        return runUntil([&] { return !fade->isFading(); }, 2000);
    }
};

using Bars = ControllerFixture;

TEST_F(Bars, StripsLieAlongTheEdgesOfTheVideoArea) {
    BarsWindow w;
    EXPECT_EQ(w.topState->strip()->geometry(), QRect(0, 0, 600, 40));
    // The strip is 40 high and ends at the area's lower edge: 337 - 40 = 297.
    EXPECT_EQ(w.bottomState->strip()->geometry(), QRect(0, 297, 600, 40));
    const QRect lock = w.lockState->button()->geometry();
    EXPECT_EQ(lock.left(), 0);
    // Half of 337 is not a whole number, hence the tolerance of one pixel.
    EXPECT_NEAR(lock.center().y(), 168, 1);
    EXPECT_EQ(lock.size(), QSize(25, 25));
}

TEST_F(Bars, IconsFollowTheWindowShape) {
    struct Case {
        QSize window;
        bool backShown;
        toolkit::Glyph fullScreenIcon;
    };
    BarsWindow w;
    // Wider than high counts as full screen. The square 600x600 case pins the boundary: equal
    // sides do not.
    for (const Case c :
         {Case{{600, 800}, false, toolkit::Glyph::fullscreen}, Case{{600, 500}, true, toolkit::Glyph::fullscreenExit},
          Case{{600, 600}, false, toolkit::Glyph::fullscreen},
          Case{{900, 400}, true, toolkit::Glyph::fullscreenExit}}) {
        // Names the window size in a failure, since the cases share the same expectations.
        SCOPED_TRACE(QStringLiteral("%1x%2").arg(c.window.width()).arg(c.window.height()).toStdString());
        w.window.resize(c.window);
        // The resize has to be handled before the icons are read.
        drainEvents();
        EXPECT_EQ(w.topState->backButton()->isVisible(), c.backShown);
        EXPECT_EQ(w.topState->_isFullScreen(), c.backShown);
        EXPECT_EQ(w.bottomState->fullScreenButton()->glyph(), c.fullScreenIcon);
    }
}

TEST_F(Bars, PressesOnTheDesktopChangeNeitherWindowNorIcons) {
    // Starts wider than high, so that the back button is visible and can be pressed.
    BarsWindow w({600, 500});
    QTest::mouseClick(w.topState->backButton(), Qt::LeftButton);
    QTest::mouseClick(w.bottomState->fullScreenButton(), Qt::LeftButton);
    drainEvents();
    EXPECT_EQ(w.window.size(), QSize(600, 500));
    EXPECT_EQ(w.bottomState->fullScreenButton()->glyph(), toolkit::Glyph::fullscreenExit);
}

TEST_F(Bars, TotalTimeInMinutesAndSeconds) {
    // The duration is in microseconds: 3725.4 seconds, of which 3725 count, giving 62 minutes and
    // 5 seconds. Minutes run past 59 and are not split into hours. The video is opened before the
    // bars are built, so the total is there from the start.
    open(3'725'400'000);
    BarsWindow w;
    EXPECT_EQ(w.bottomState->totalTime()->text(), QStringLiteral("/62:05"));
}

TEST_F(Bars, FadesReverseFromTheirCurrentOpacity) {
    BarsWindow w;
    toolkit::OpacityFade* fade = w.topState->fade();
    EXPECT_DOUBLE_EQ(fade->currentOpacity(), 1.0);
    // Both bars start to hide, but only the top one is turned back. The bottom one must still
    // reach zero, which shows that the fades are independent.
    w.top.opacityCallback(false);
    w.bottom.opacityCallback(false);
    ASSERT_TRUE(runUntil([&] { return fade->currentOpacity() < 0.7; }, 2000));
    // Taken right before the reversal. A fade that restarted from either end would be more than
    // 0.1 away from a value partway down.
    const double at = fade->currentOpacity();
    w.top.opacityCallback(true);
    // _opacity is the target and changes at once, while currentOpacity() follows it over time.
    EXPECT_DOUBLE_EQ(w.topState->_opacity, 1.0);
    EXPECT_NEAR(fade->currentOpacity(), at, 0.1);
    ASSERT_TRUE(BarsWindow::settled(fade));
    EXPECT_DOUBLE_EQ(fade->currentOpacity(), 1.0);
    ASSERT_TRUE(BarsWindow::settled(w.bottomState->fade()));
    EXPECT_DOUBLE_EQ(w.bottomState->fade()->currentOpacity(), 0.0);
    // A hidden bar keeps its place and its controls.
    EXPECT_TRUE(w.bottomState->fullScreenButton()->isVisible());
    EXPECT_TRUE(w.bottomState->fullScreenButton()->isEnabled());
}

TEST_F(Bars, AWindowResizedMidFadeKeepsTheFadeGoing) {
    BarsWindow w;
    w.bottom.opacityCallback(false);
    // Waits until the fade has visibly begun, so the resizes fall in the middle of it.
    ASSERT_TRUE(runUntil([&] { return w.bottomState->fade()->currentOpacity() < 1.0; }, 2000));
    // Turns the window wide and then high again, so the bar's icon changes twice during the fade.
    // A rebuild that restarted or dropped the fade would not end at zero.
    w.window.resize(600, 500);
    w.window.resize(500, 800);
    ASSERT_TRUE(BarsWindow::settled(w.bottomState->fade()));
    EXPECT_DOUBLE_EQ(w.bottomState->fade()->currentOpacity(), 0.0);
}

TEST_F(Bars, LockHidesBarsAndNewBarsStartHiddenWhileLocked) {
    BarsWindow w;
    w.top.opacityCallback = {};
    // The lock icon flips the flag, then tells the page.
    QTest::mouseClick(w.lockState->button(), Qt::LeftButton);
    // The flag is a global shared by the bars and the icon, which is why bars built later can
    // start from it.
    EXPECT_TRUE(app::lockState);
    EXPECT_EQ(w.lockChanges, 1);
    EXPECT_EQ(w.lockState->button()->glyph(), toolkit::Glyph::lockOutline);
    // While locked the icon ignores show and hide.
    w.lock.opacityCallback(false);
    EXPECT_DOUBLE_EQ(w.lockState->_opacity, 1.0);
    {
        app::VideoPlayerTop another;
        std::unique_ptr<app::detail::VideoPlayerTopState> state(
            static_cast<app::detail::VideoPlayerTopState*>(another.createWidget()));
        // Both target and current opacity are zero at once: a bar built while locked does not
        // appear and then fade out.
        EXPECT_DOUBLE_EQ(state->_opacity, 0.0);
        EXPECT_DOUBLE_EQ(state->fade()->currentOpacity(), 0.0);
    }
    QTest::mouseClick(w.lockState->button(), Qt::LeftButton);
    EXPECT_FALSE(app::lockState);
    EXPECT_EQ(w.lockState->button()->glyph(), toolkit::Glyph::lockOpenOutline);
    // A faded-out padlock takes no press: the pointer goes through it to what lies beneath.
    w.lock.opacityCallback(false);
    // The click below goes through the native window, which has to be exposed first.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w.window));
    // Sent to the window and not to the button: a click sent straight to the widget would skip the
    // hit test that this checks.
    QTest::mouseClick(w.window.windowHandle(), Qt::LeftButton, {},
                      w.lockState->button()->mapTo(&w.window, w.lockState->button()->rect().center()));
    EXPECT_FALSE(app::lockState);
    // Still the two changes from the presses before, so the faded icon took nothing.
    EXPECT_EQ(w.lockChanges, 2);
    // The flag outlives the test, so it is put back for those that follow.
    app::lockState = false;
}

// The page keeps its bars and lock icon and places them anew at its builds: a callback of a
// state taken down must not reach the state placed after it.
TEST_F(Bars, ACallbackOutlivingItsStateReachesNothing) {
    BarsWindow w;
    // Copies are needed because building a new state puts its own callback into the same member.
    const auto oldTop = w.top.opacityCallback;
    const auto oldLock = w.lock.opacityCallback;
    delete w.topState;
    delete w.lockState;
    // These states get no parent, so the smart pointers own them. Being declared after the window
    // struct, they are destroyed before the views that made them.
    const std::unique_ptr<QWidget> top(w.top.createWidget());
    const std::unique_ptr<QWidget> lock(w.lock.createWidget());
    auto* topState = static_cast<app::detail::VideoPlayerTopState*>(top.get());
    auto* lockState = static_cast<app::detail::LockIconState*>(lock.get());
    // Called after their states are deleted, the old callbacks must neither touch freed memory nor
    // reach the replacements, whose targets stay at 1.0.
    oldTop(false);
    oldLock(false);
    EXPECT_DOUBLE_EQ(topState->_opacity, 1.0);
    EXPECT_DOUBLE_EQ(lockState->_opacity, 1.0);
    // The callbacks the new states installed do reach them.
    w.top.opacityCallback(false);
    w.lock.opacityCallback(false);
    EXPECT_DOUBLE_EQ(topState->_opacity, 0.0);
    EXPECT_DOUBLE_EQ(lockState->_opacity, 0.0);
}

// The play button ------------------------------------------------------------------------

TEST_F(Bars, PlayIconFollowsTheReportedState) {
    open(100'000'000);
    app::VideoPlayerButton button;
    toolkit::AnimationController* icon = button._animationController;
    // Already playing: it starts at the triangle and morphs to the pause sign.
    EXPECT_DOUBLE_EQ(icon->value(), 0.0);
    // The video plays before the button exists, so the morph has to start from the state found at
    // construction and not wait for a change.
    EXPECT_TRUE(icon->isAnimating());
    ASSERT_TRUE(runUntil([&] { return icon->value() == 1.0; }, 2000));

    testing_support::finish(VideoPlayerUtils::pauseVideo());
    // Catches the morph partway: below 0.8 it has clearly left the pause sign, above 0.0 it has
    // not yet reached the triangle.
    ASSERT_TRUE(runUntil([&] { return icon->value() < 0.8 && icon->value() > 0.0; }, 2000));
    // Mid-morph, the state turns back: the morph reverses from where it stands.
    const double at = icon->value();
    testing_support::finish(VideoPlayerUtils::resumeVideo());
    // The margin allows for frames that still ran backwards between reading the value and the
    // resume taking effect.
    EXPECT_GE(icon->value(), at - 0.2);
    ASSERT_TRUE(runUntil([&] { return icon->value() == 1.0; }, 2000));

    // Completed and stopped read as paused.
    engine.reachEnd(id);
    ASSERT_TRUE(runUntil([&] { return icon->value() == 0.0; }, 2000));
}

TEST_F(Bars, PlayButtonPressTogglesTheOpenVideo) {
    open(100'000'000);
    app::VideoPlayerButton button;
    // Given a size and shown, because a mouse click without a position aims at the widget's
    // centre.
    button.resize(42, 40);
    button.show();
    QTest::mouseClick(&button, Qt::LeftButton);
    // The press only starts the request, so the player's state is polled and not read at once.
    ASSERT_TRUE(runUntil([] { return VideoPlayerUtils::state() == app::VideoPlayerState::paused; }));
    QTest::mouseClick(&button, Qt::LeftButton);
    ASSERT_TRUE(runUntil([] { return VideoPlayerUtils::state() == app::VideoPlayerState::playing; }));
}

// The progress slider --------------------------------------------------------------------

TEST(CustomTrackShape, TrackOfA48HighBox) {
    const toolkit::SliderTheme theme = app::VideoPlayerSlider::theme();
    const QRectF track = app::CustomTrackShape().getPreferredRect(QRectF(0, 0, 300, 48), {0, 0}, theme);
    // The track is 8 high and centred in the box: (48 - 8) / 2 = 20, so it runs from 20 to 28. It
    // takes the full width, with no room left for the thumb at the ends.
    EXPECT_EQ(track, QRectF(QPointF(0, 20), QPointF(300, 28)));
    // The offset moves the rectangle without changing its size: by 5 to the right and 2 down.
    EXPECT_EQ(app::CustomTrackShape().getPreferredRect(QRectF(0, 0, 300, 48), {5, 2}, theme),
              QRectF(QPointF(5, 22), QPointF(305, 30)));
}

struct SliderFixture : ControllerFixture {
    std::unique_ptr<app::VideoPlayerSlider> slider;
    void makeSlider() {
        slider = std::make_unique<app::VideoPlayerSlider>();
        slider->resize(400, 48);
        slider->show();
        // The slider stays hidden until its picture is decoded, so tests that use the mouse must
        // wait for it here.
        ASSERT_TRUE(runUntil([&] { return slider->_thumbImage.has_value(); }, 3000));
    }
    void TearDown() override {
        // The slider is destroyed before the base fixture cleans up, so it is not there to hear
        // what the clean-up causes.
        slider.reset();
        ControllerFixture::TearDown();
    }
};

TEST_F(SliderFixture, ShowsNothingUntilThePictureIsDecoded) {
    slider = std::make_unique<app::VideoPlayerSlider>();
    // Either order of decode and show is accepted; what must hold is that visibility matches
    // whether the picture is there.
    slider->show();
    // The decode may be done before the slider is: then it shows at once.
    EXPECT_EQ(slider->slider()->isVisible(), slider->_thumbImage.has_value());
    EXPECT_EQ(slider->positionLabel()->isVisible(), slider->_thumbImage.has_value());
    ASSERT_TRUE(runUntil([&] { return slider->slider()->isVisible(); }, 3000));
    EXPECT_EQ(slider->positionLabel()->text(), QStringLiteral("00:00"));
    // The leading "assets" of the path becomes the ":" of Qt's resource paths.
    EXPECT_EQ(app::VideoPlayerSlider::resolveAsset(QStringLiteral("assets/images/progress_icon.png")),
              QStringLiteral(":/images/progress_icon.png"));
}

TEST_F(SliderFixture, AMissingPictureLeavesTheSliderHiddenAndTheRestWorking) {
    open(100'000'000);
    ::qCleanupResources_assets();  // the bundled picture is gone
    {
        // The inner block destroys the window before the resource is registered again. Its checks
        // are EXPECT and not ASSERT: an early return would skip that registration and leave later
        // tests without the picture.
        BarsWindow w;
        auto* bottom = w.bottomState;
        auto* hidden = bottom->slider();
        // Without the resource the load fails before it waits for anything.
        drainEvents();
        EXPECT_FALSE(hidden->_thumbImage.has_value());
        EXPECT_FALSE(hidden->slider()->isVisible());
        EXPECT_FALSE(hidden->positionLabel()->isVisible());
        // 100 seconds read as 1 minute 40, so the bar's time does not depend on the slider's
        // picture.
        EXPECT_EQ(bottom->totalTime()->text(), QStringLiteral("/01:40"));
        EXPECT_TRUE(bottom->playButton()->isVisible());
        QTest::mouseClick(bottom->playButton(), Qt::LeftButton);
        EXPECT_TRUE(runUntil([] { return VideoPlayerUtils::state() == app::VideoPlayerState::paused; }));
    }
    ::qInitResources_assets();
}

TEST_F(SliderFixture, StartsAtTheCurrentFractionWithTheTextWaitingForTheNextSecond) {
    open(100'000'000);
    // Reported before the slider exists, so it has to pick the position up when it is built.
    reportPosition(25'500'000);
    makeSlider();
    // The starting value keeps the fraction of a second: 25.5 of 100 seconds is 0.255. The text is
    // not set from it and still reads 00:00.
    EXPECT_DOUBLE_EQ(slider->_sliderValue, 0.255);
    EXPECT_EQ(slider->_positionText, QStringLiteral("00:00"));
    reportPosition(26'100'000);
    // A report counts in whole seconds: 26.1 becomes 26, and 26 of 100 is 0.26.
    EXPECT_DOUBLE_EQ(slider->_sliderValue, 0.26);
    EXPECT_EQ(slider->positionLabel()->text(), QStringLiteral("00:26"));
}

TEST_F(SliderFixture, IgnoresReportsWhileDraggedAndSeeksOnRelease) {
    open(100'000'000);
    makeSlider();
    toolkit::Slider* track = slider->slider();
    const QRectF rect = track->trackRect();
    // Turns a slider value into a pixel on the track; y 24 is the middle of the 48 high widget.
    const auto xAt = [&](double v) { return QPoint(qRound(rect.left() + v * rect.width()), 24); };

    // The thumb goes to the pixel under the pointer: about half way, whatever the slider's width.
    QTest::mousePress(track, Qt::LeftButton, {}, xAt(0.5));
    EXPECT_TRUE(slider->_isDragging);
    const double half = slider->_sliderValue;
    EXPECT_NEAR(half, 0.5, 0.01);
    // The expected text comes from the value actually reached, cut to whole seconds: 0.5 of 100
    // gives 50, while 0.4975 would give 49. A fixed text could fail by one pixel.
    const QString halfText = VideoPlayerUtils::formatDuration(int(half * 100));
    EXPECT_EQ(slider->_positionText, halfText);
    reportPosition(7'000'000);
    // The report of 7 seconds would have moved the value to 0.07; while dragging, the pointer's
    // value stands.
    EXPECT_DOUBLE_EQ(slider->_sliderValue, half);
    EXPECT_EQ(slider->_positionText, halfText);
    QTest::mouseMove(track, xAt(0.0));
    EXPECT_EQ(slider->_positionText, QStringLiteral("00:00"));
    QTest::mouseRelease(track, Qt::LeftButton, {}, xAt(0.0));
    EXPECT_FALSE(slider->_isDragging);
    // Seeking happens after the release returns, so the test waits for it. The count runs on
    // through the test, hence 2 further down.
    ASSERT_TRUE(waitForSeeks(1));
    EXPECT_EQ(lastSeekTarget(), 0);

    // Far past the end is 1.0: the duration in whole milliseconds.
    QTest::mousePress(track, Qt::LeftButton, {}, xAt(0.9));
    // x 2000 is far outside the 400 wide slider; the value is held at 1.0 and does not grow past
    // it.
    QTest::mouseMove(track, QPoint(2000, 24));
    QTest::mouseRelease(track, Qt::LeftButton, {}, QPoint(2000, 24));
    ASSERT_TRUE(waitForSeeks(2));
    EXPECT_EQ(lastSeekTarget(), 100'000'000);
    EXPECT_EQ(slider->_positionText, QStringLiteral("01:40"));
}

TEST_F(SliderFixture, ReleaseAtTheEndSeeksToWholeMilliseconds) {
    open(61'234'567);
    makeSlider();
    // Calls the handlers directly, in the order a drag would, to get exactly 1.0 without depending
    // on pixels.
    slider->slider()->onChangeStart(1.0);
    slider->slider()->onChanged(1.0);
    slider->slider()->onChangeEnd(1.0);
    ASSERT_TRUE(waitForSeeks(1));
    // 61'234'567 microseconds are cut to 61'234 milliseconds, so the target is 61'234'000, a
    // little before the true end.
    EXPECT_EQ(lastSeekTarget(), 61'234'000);
    EXPECT_EQ(slider->_positionText, QStringLiteral("01:01"));
}

TEST_F(SliderFixture, SubSecondVideoStaysAtTheStart) {
    // 0.4 seconds has no whole second, so a fraction of whole seconds would divide by zero. The
    // value must stay at 0.0, after a report and also after the end is reached.
    open(400'000);
    makeSlider();
    reportPosition(300'000);
    engine.reachEnd(id);
    drainEvents();
    EXPECT_DOUBLE_EQ(slider->_sliderValue, 0.0);
    EXPECT_EQ(slider->positionLabel()->text(), QStringLiteral("00:00"));
}

}  // namespace
