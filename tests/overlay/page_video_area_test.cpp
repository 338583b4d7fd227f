// The page's video area with the overlay: bars made once, the gesture layer made anew when the
// area turns from the indicator to a video, nothing deleted by a rebuild.
#include <toolkit/circular_progress_indicator.h>
#include <toolkit/gesture_recognizer.h>
#include <toolkit/icon_button.h>
#include <toolkit/opacity_fade.h>
#include <toolkit/slider.h>
#include <toolkit/texture_view.h>

#include <QTest>

#include "overlay_fixture.h"
#include "video/page_window.h"
#include "widget/lock_icon.h"
#include "widget/video_player_bottom.h"
#include "widget/video_player_button.h"
#include "widget/video_player_gestures.h"
#include "widget/video_player_page.h"
#include "widget/video_player_slider.h"

using app::VideoPlayerUtils;
using app::detail::VideoPlayerPageState;
using namespace overlay_testing;
using testing_support::finish;
using testing_support::runUntil;

namespace {

// Runs the whole page in a window and checks which overlay widgets survive rebuilds and reopened
// videos, how they show and hide together, and which widget takes a click. The overlay is reached
// through the gesture layer's child list, where index 0 is the video view and 1 to 3 are the top
// bar, lock icon and bottom bar. layer() is null while the area holds the indicator, so a test
// opens a video before calling stacked() or overlay(). Pointers obtained this way last only as
// long as that layer.
struct PageWindow : testing_support::PageWindow {
    app::VideoPlayerGestures* layer() const { return qobject_cast<app::VideoPlayerGestures*>(state->videoArea()); }
    QWidget* stacked(int index) const { return layer()->state()->childWidgets().at(index); }
    // The three overlay widgets over the video, in stacking order.
    std::tuple<app::detail::VideoPlayerTopState*, app::detail::LockIconState*, app::detail::VideoPlayerBottomState*>
    overlay() const {
        // These casts are unchecked and rely on the child order, which the first test confirms
        // with qobject_cast.
        return {static_cast<app::detail::VideoPlayerTopState*>(stacked(1)),
                static_cast<app::detail::LockIconState*>(stacked(2)),
                static_cast<app::detail::VideoPlayerBottomState*>(stacked(3))};
    }
};

// Each test keeps its PageWindow as a local, so the page is destroyed before TearDown disposes the
// controller.
class PageVideoArea : public ControllerFixture {
protected:
    // Unlike the fixture's open(), this leaves id and the engine's duration setting alone;
    // draining afterwards lets the page take up the new video before the test looks at it.
    void openVideo(const QString& path) {
        finish(VideoPlayerUtils::playVideo(path));
        drainEvents();
    }
    void TearDown() override {
        // The lock is global and outlives the page, so a test that stops while locked would
        // otherwise block the gestures of the next.
        app::lockState = false;
        ControllerFixture::TearDown();
    }
};

// A click as the pointer gives it: through the window at the middle of `control`, so the widget
// found under the pointer gets it, whichever that is.
void clickOn(PageWindow& page, const QWidget* control) {
    // windowHandle() is null until the native window exists, so the tests that click wait for
    // exposure first.
    QTest::mouseClick(page.window.windowHandle(), Qt::LeftButton, {},
                      control->mapTo(&page.window, control->rect().center()));
}

TEST_F(PageVideoArea, TheOverlayComesWithTheFirstOpenAndStaysTheSame) {
    PageWindow page;
    EXPECT_EQ(page.layer(), nullptr);
    EXPECT_EQ(page.state->topBar, nullptr);
    EXPECT_NE(page.find<toolkit::CircularProgressIndicator>(), nullptr);

    openVideo(QStringLiteral("/videos/a.MP4"));
    ASSERT_NE(page.layer(), nullptr);
    ASSERT_NE(page.state->topBar, nullptr);
    ASSERT_NE(page.state->lockIcon, nullptr);
    ASSERT_NE(page.state->bottomBar, nullptr);
    auto* layer = page.layer();
    const auto children = layer->state()->childWidgets();
    ASSERT_EQ(children.size(), 4u);
    EXPECT_NE(qobject_cast<toolkit::TextureView*>(children[0]), nullptr);
    EXPECT_NE(qobject_cast<app::detail::VideoPlayerTopState*>(children[1]), nullptr);
    EXPECT_NE(qobject_cast<app::detail::LockIconState*>(children[2]), nullptr);
    EXPECT_NE(qobject_cast<app::detail::VideoPlayerBottomState*>(children[3]), nullptr);
    EXPECT_EQ(layer->geometry(), QRect(0, 0, 600, 338));

    // A rebuild keeps every widget.
    const auto top = page.state->topBar;
    page.state->build();
    EXPECT_EQ(page.layer(), layer);
    EXPECT_EQ(layer->state()->childWidgets(), children);

    // Another open: the same layer and bar widgets, a new video view, the old one gone.
    QPointer<QWidget> oldVideo = children[0];
    openVideo(QStringLiteral("/videos/b.MP4"));
    EXPECT_EQ(page.layer(), layer);
    EXPECT_EQ(page.state->topBar, top);
    const auto after = layer->state()->childWidgets();
    ASSERT_EQ(after.size(), 4u);
    EXPECT_NE(after[0], oldVideo.data());
    EXPECT_EQ(after[1], children[1]);
    EXPECT_EQ(after[3], children[3]);
    // QPointer turns null only when the widget is destroyed, so the old view was deleted and not
    // just unstacked.
    EXPECT_TRUE(oldVideo.isNull());

    // The area turns to the indicator and back: a fresh layer and fresh bar states over the
    // same bar objects.
    QPointer<app::VideoPlayerGestures> oldLayer = layer;
    // Without a player view, build() puts the indicator back; the null check right after it runs
    // before any event is drained, so the layer is destroyed within build().
    page.state->playerView = nullptr;
    page.state->build();
    EXPECT_TRUE(oldLayer.isNull());
    EXPECT_NE(page.find<toolkit::CircularProgressIndicator>(), nullptr);
    openVideo(QStringLiteral("/videos/c.MP4"));
    ASSERT_NE(page.layer(), nullptr);
    EXPECT_EQ(page.state->topBar, top);
    EXPECT_TRUE(page.layer()->state()->_isVisible);
    EXPECT_EQ(page.layer()->state()->_hideTimer, nullptr);
}

TEST_F(PageVideoArea, TapsHideAndShowBarsAndLockIconTogether) {
    PageWindow page;
    openVideo(QStringLiteral("/videos/a.MP4"));
    auto* layer = page.layer()->state();
    const auto [top, lock, bottom] = page.overlay();

    layer->_onTap();
    // _opacity is the target and changes at once; the fade's currentOpacity() follows over time.
    EXPECT_DOUBLE_EQ(top->_opacity, 0.0);
    EXPECT_DOUBLE_EQ(lock->_opacity, 0.0);
    EXPECT_DOUBLE_EQ(bottom->_opacity, 0.0);
    layer->_onTap();
    EXPECT_DOUBLE_EQ(top->_opacity, 1.0);
    EXPECT_DOUBLE_EQ(lock->_opacity, 1.0);
    EXPECT_DOUBLE_EQ(bottom->_opacity, 1.0);
    // Playing: the hide timer takes all three down.
    fire(layer->_hideTimer.data());
    EXPECT_DOUBLE_EQ(top->_opacity, 0.0);
    EXPECT_DOUBLE_EQ(lock->_opacity, 0.0);
    EXPECT_DOUBLE_EQ(bottom->_opacity, 0.0);
}

TEST_F(PageVideoArea, LockHidesTheBarsUnlockShowsThem) {
    PageWindow page;
    openVideo(QStringLiteral("/videos/a.MP4"));
    auto* layer = page.layer()->state();
    const auto [top, lock, bottom] = page.overlay();

    lock->onPressed();
    EXPECT_TRUE(app::lockState);
    EXPECT_DOUBLE_EQ(top->_opacity, 0.0);
    EXPECT_DOUBLE_EQ(bottom->_opacity, 0.0);
    EXPECT_DOUBLE_EQ(lock->_opacity, 1.0) << "the lock icon itself stays";
    // While locked nothing shows the bars again.
    layer->_onTap();
    EXPECT_DOUBLE_EQ(top->_opacity, 0.0);
    lock->onPressed();
    EXPECT_FALSE(app::lockState);
    EXPECT_DOUBLE_EQ(top->_opacity, 1.0);
    EXPECT_DOUBLE_EQ(bottom->_opacity, 1.0);
}

TEST_F(PageVideoArea, TheVideoReplacedWhileTheBarsFade) {
    PageWindow page;
    openVideo(QStringLiteral("/videos/a.MP4"));
    page.layer()->state()->_onTap();
    // Looks the fade up on each call: the reopened video brings a new layer with new bar states,
    // and a stored pointer would be left dangling.
    const auto fadingTop = [&] { return static_cast<app::detail::VideoPlayerTopState*>(page.stacked(1))->fade(); };
    // Replaced mid-fade.
    ASSERT_TRUE(runUntil([&] { return fadingTop()->currentOpacity() < 1.0; }, 2000));
    // The opacity has dropped below 1.0 by now, so the area is replaced with an animation under
    // way.
    page.state->playerView = nullptr;
    page.state->build();
    openVideo(QStringLiteral("/videos/b.MP4"));
    ASSERT_NE(page.layer(), nullptr);
    // The new layer starts shown, so one tap hides it, and its fade must run to 0.0 whatever
    // became of the old one.
    page.layer()->state()->_onTap();
    ASSERT_TRUE(runUntil([&] { return !fadingTop()->isFading(); }, 2000));
    EXPECT_DOUBLE_EQ(fadingTop()->currentOpacity(), 0.0);
}

TEST_F(PageVideoArea, APageTakenDownWithATimerPending) {
    {
        PageWindow page;
        openVideo(QStringLiteral("/videos/a.MP4"));
        page.layer()->state()->_onTap();
        // The second tap shows the controls again while playing, which leaves a hide timer
        // running.
        page.layer()->state()->_onTap();
        ASSERT_NE(page.layer()->state()->_hideTimer, nullptr);
        page.layer()->state()->_onHorizontalDragStart();
        page.layer()->state()->_onHorizontalDragUpdate(100);
    }
    // Runs what is still queued now that the page is gone; a late callback into it would surface
    // here.
    drainEvents();
    EXPECT_FALSE(app::lockState);
}

TEST_F(PageVideoArea, AClickOnAHiddenControlIsATapOnTheVideo) {
    PageWindow page;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page.window));
    openVideo(QStringLiteral("/videos/a.MP4"));
    ASSERT_EQ(VideoPlayerUtils::state(), app::VideoPlayerState::playing);
    auto* layer = page.layer()->state();
    const auto [top, lock, bottom] = page.overlay();
    // The slider's thumb image arrives through the event loop, so the clicks wait for it.
    ASSERT_TRUE(runUntil([slider = bottom->slider()] { return slider->_thumbImage.has_value(); }, 3000));
    const std::pair<const char*, QWidget*> controls[] = {{"padlock", lock->button()},
                                                         {"play button", bottom->playButton()},
                                                         {"slider", bottom->slider()->slider()},
                                                         {"full-screen button", bottom->fullScreenButton()}};
    for (const auto& [name, control] : controls) {
        SCOPED_TRACE(name);
        // The controls are shown at the start of each round, at first by default and later through
        // the previous click, so this tap hides them.
        layer->_onTap();
        ASSERT_DOUBLE_EQ(bottom->_opacity, 0.0);
        clickOn(page, control);
        // The layer took the click: it waits to see whether a second one follows.
        fire(layer->recognizer()->tapTimer());
        // fire() above fails unless the tap timer is active, which shows that the layer received
        // the click.
        EXPECT_DOUBLE_EQ(top->_opacity, 1.0);
        EXPECT_DOUBLE_EQ(lock->_opacity, 1.0);
        EXPECT_DOUBLE_EQ(bottom->_opacity, 1.0);
        drainEvents();
        // Had a hidden control taken the click, the padlock would have locked, the play button
        // paused or the slider sought.
        EXPECT_FALSE(app::lockState);
        EXPECT_EQ(VideoPlayerUtils::state(), app::VideoPlayerState::playing);
        EXPECT_EQ(engine.count(QStringLiteral("seekTo")), 0);
    }
}

TEST_F(PageVideoArea, WhileLockedOnlyThePadlockTakesClicks) {
    PageWindow page;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page.window));
    openVideo(QStringLiteral("/videos/a.MP4"));
    auto* layer = page.layer()->state();
    const auto [top, lock, bottom] = page.overlay();
    ASSERT_TRUE(runUntil([slider = bottom->slider()] { return slider->_thumbImage.has_value(); }, 3000));

    clickOn(page, lock->button());
    ASSERT_TRUE(app::lockState);
    // The padlock is left out because it still works while locked; the last click below unlocks
    // with it.
    const std::pair<const char*, QWidget*> controls[] = {{"play button", bottom->playButton()},
                                                         {"slider", bottom->slider()->slider()},
                                                         {"full-screen button", bottom->fullScreenButton()}};
    for (const auto& [name, control] : controls) {
        SCOPED_TRACE(name);
        clickOn(page, control);
        // The click went to the layer, which does nothing while locked.
        fire(layer->recognizer()->tapTimer());
        drainEvents();
        // Firing the tap timer ran the layer's tap, and the lock kept it from showing the bars.
        EXPECT_TRUE(app::lockState);
        EXPECT_DOUBLE_EQ(top->_opacity, 0.0);
        EXPECT_DOUBLE_EQ(bottom->_opacity, 0.0);
        EXPECT_EQ(VideoPlayerUtils::state(), app::VideoPlayerState::playing);
        EXPECT_EQ(engine.count(QStringLiteral("seekTo")), 0);
    }
    // The padlock takes this click even though the bars are hidden, and unlocking brings them
    // back.
    clickOn(page, lock->button());
    EXPECT_FALSE(app::lockState);
    EXPECT_DOUBLE_EQ(bottom->_opacity, 1.0);
}

}  // namespace
