// The gesture layer: the seek drag's numbers, the tap and hide-timer rules, double taps and the
// lock, against the controller with a scripted engine.
#include <QTest>

#include "overlay_fixture.h"
#include "widget/video_player_gestures.h"

using app::VideoPlayerGestures;
using app::VideoPlayerUtils;
using app::detail::VideoPlayerGesturesState;
using namespace overlay_testing;

namespace {

class GestureLayer : public ControllerFixture {
protected:
    std::vector<bool> shown;  // what the layer asked the controls to do, in order
    std::unique_ptr<VideoPlayerGestures> layer;
    VideoPlayerGesturesState* state = nullptr;

    void makeLayer(int width = 600, int height = 337) {
        layer = std::make_unique<VideoPlayerGestures>(std::vector<toolkit::ViewPtr>{},
                                                      [this](bool show) { shown.push_back(show); });
        layer->resize(width, height);
        layer->show();
        state = layer->state();
        ASSERT_TRUE(testing_support::runUntil([&] { return state->width() == width; }, 1000));
    }
    void TearDown() override {
        layer.reset();
        app::lockState = false;
        ControllerFixture::TearDown();
    }
    QString bubbleText() const { return state->_percentageWidget->_text; }
    bool bubbleShown() const { return !state->_percentageWidget->_offstage; }
    QTimer* hideTimer() const { return state->_hideTimer.data(); }
    // One seek drag made of the given movements; returns the bubble's text before the release.
    QString drag(std::initializer_list<double> moves) {
        state->_onHorizontalDragStart();
        for (double move : moves) state->_onHorizontalDragUpdate(move);
        const QString text = bubbleText();
        state->_onHorizontalDragEnd();
        return text;
    }
};

TEST_F(GestureLayer, SeekDragNumbers) {
    struct Case {
        const char* name;
        qint64 startPosition;  // microseconds
        std::initializer_list<double> moves;
        QString bubble;
        qint64 soughtMs;
    };
    const Case cases[] = {
        {"150 to the right", 40'000'000, {150}, QStringLiteral("快进至：01:05"), 65'000},
        {"180 to the left", 40'000'000, {-180}, QStringLiteral("快退至：00:10"), 10'000},
        {"300 to the left", 40'000'000, {-300}, QStringLiteral("快退至：00:00"), 0},
        {"7 pixels are a hundredth", 40'000'000, {7}, QStringLiteral("快进至：00:41"), 41'000},
        {"2 pixels are nothing", 40'400'000, {2}, QStringLiteral("快进至：00:40"), 40'000},
        {"far past the end", 40'000'000, {400, 5000}, QStringLiteral("快进至：01:40"), 100'000},
        {"far past the start", 40'000'000, {-400, -5000}, QStringLiteral("快退至：00:00"), 0},
        {"back exactly to the start", 40'000'000, {50, -50}, QStringLiteral("快进至：00:40"), 40'000},
        {"in many small steps", 40'000'000, {30, 30, 30, 30, 30}, QStringLiteral("快进至：01:05"), 65'000},
    };
    open(100'000'000);
    makeLayer(600);
    int seeks = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reportPosition(c.startPosition);
        EXPECT_EQ(drag(c.moves), c.bubble);
        EXPECT_FALSE(bubbleShown()) << "the release hides the bubble";
        ASSERT_TRUE(waitForSeeks(++seeks));
        EXPECT_EQ(lastSeekTarget(), c.soughtMs * 1000);
        drainEvents();
    }
}

TEST_F(GestureLayer, TheBubbleShowsFromTheFirstMovementUntilTheRelease) {
    open(100'000'000);
    makeLayer();
    reportPosition(40'000'000);
    EXPECT_FALSE(bubbleShown());
    state->_onHorizontalDragStart();
    EXPECT_FALSE(bubbleShown());
    state->_onHorizontalDragUpdate(60);
    EXPECT_TRUE(bubbleShown());
    EXPECT_TRUE(state->_percentageWidget->isVisible());
    // Centred in the area.
    EXPECT_NEAR(state->_percentageWidget->geometry().center().x(), 300, 1);
    state->_onHorizontalDragEnd();
    EXPECT_FALSE(state->_percentageWidget->isVisible());
}

TEST_F(GestureLayer, ASeekDragStartsFromWhereTheLastSeekLandedWhilePaused) {
    // The engine's report of the new position arrives while the seek runs; a paused video
    // sends no other. The next drag must still start from the sought place.
    open(100'000'000);
    makeLayer();
    testing_support::finish(VideoPlayerUtils::pauseVideo());
    reportPosition(40'000'000);
    drag({150});  // to 65 s
    ASSERT_TRUE(waitForSeeks(1));
    ASSERT_TRUE(testing_support::runUntil([] { return VideoPlayerUtils::position() == 65s; }, 1000));
    EXPECT_EQ(drag({60}), QStringLiteral("快进至：01:15"));
    ASSERT_TRUE(waitForSeeks(2));
    EXPECT_EQ(lastSeekTarget(), 75'000'000);
}

TEST_F(GestureLayer, EmptyAndSubSecondVideos) {
    // No length: no fraction, the drag points at the start. Under a second: the bubble's whole
    // seconds are 0, the seek still moves by the dragged share of the milliseconds.
    struct Case {
        qint64 duration;
        qint64 soughtUs;
    };
    for (const Case c : {Case{0, 0}, Case{400'000, 100'000}}) {
        SCOPED_TRACE(c.duration);
        open(c.duration);
        makeLayer();
        const int before = engine.count(QStringLiteral("seekTo"));
        EXPECT_EQ(drag({150}), QStringLiteral("快进至：00:00"));
        ASSERT_TRUE(waitForSeeks(before + 1));
        EXPECT_EQ(lastSeekTarget(), c.soughtUs);
        EXPECT_EQ(drag({-5000}), QStringLiteral("快退至：00:00"));
        ASSERT_TRUE(waitForSeeks(before + 2));
        EXPECT_EQ(lastSeekTarget(), 0);
        drainEvents();
    }
}

TEST_F(GestureLayer, DragsBeforeAVideoIsOpenDoNothing) {
    makeLayer();
    state->_onHorizontalDragStart();
    state->_onHorizontalDragUpdate(150);
    EXPECT_FALSE(bubbleShown());
    EXPECT_TRUE(bubbleText().isEmpty());
    // A video that opens during the drag does not make its end seek.
    open(100'000'000);
    state->_onHorizontalDragUpdate(10);
    state->_onHorizontalDragEnd();
    drainEvents();
    EXPECT_EQ(engine.count(QStringLiteral("seekTo")), 0);
    EXPECT_FALSE(bubbleShown());
}

TEST_F(GestureLayer, TapsAndTheHideTimer) {
    open(100'000'000);
    makeLayer();
    // Made shown, with no timer.
    EXPECT_TRUE(state->_isVisible);
    EXPECT_EQ(hideTimer(), nullptr);

    // The first tap hides.
    state->_onTap();
    EXPECT_EQ(shown, std::vector<bool>{false});
    EXPECT_EQ(hideTimer(), nullptr);

    // A tap on hidden controls while playing shows them and they hide 3 s later.
    state->_onTap();
    EXPECT_EQ(shown, (std::vector<bool>{false, true}));
    ASSERT_NE(hideTimer(), nullptr);
    EXPECT_EQ(hideTimer()->interval(), 3000);
    EXPECT_TRUE(hideTimer()->isSingleShot());
    fire(hideTimer());
    EXPECT_EQ(shown, (std::vector<bool>{false, true, false}));
    EXPECT_FALSE(state->_isVisible);

    // A tap within those 3 s hides at once; the pending timer still runs and hides again.
    state->_onTap();
    QPointer<QTimer> first = hideTimer();
    state->_onTap();
    EXPECT_EQ(shown, (std::vector<bool>{false, true, false, true, false}));
    ASSERT_TRUE(first && first->isActive());

    // Each showing while playing starts a fresh 3 s: the earlier timer is cancelled.
    state->_onTap();
    EXPECT_NE(hideTimer(), first.data());
    EXPECT_TRUE(first.isNull() || !first->isActive());
    fire(hideTimer());
    EXPECT_EQ(shown.back(), false);
}

TEST_F(GestureLayer, PausedControlsStayShown) {
    open(100'000'000);
    testing_support::finish(VideoPlayerUtils::pauseVideo());
    makeLayer();
    state->_onTap();
    state->_onTap();
    EXPECT_EQ(shown, (std::vector<bool>{false, true}));
    EXPECT_EQ(hideTimer(), nullptr);
}

TEST_F(GestureLayer, DoubleTapTogglesPlaybackAndLeavesVisibilityAlone) {
    open(100'000'000);
    makeLayer();
    state->_onDoubleTap();
    ASSERT_TRUE(testing_support::runUntil([] { return VideoPlayerUtils::state() == app::VideoPlayerState::paused; }));
    state->_onDoubleTap();
    ASSERT_TRUE(testing_support::runUntil([] { return VideoPlayerUtils::state() == app::VideoPlayerState::playing; }));
    EXPECT_TRUE(shown.empty());
    EXPECT_TRUE(state->_isVisible);
}

TEST_F(GestureLayer, LockBlocksEveryGesture) {
    open(100'000'000);
    makeLayer();
    reportPosition(40'000'000);
    app::lockState = true;
    state->_onTap();
    state->_onDoubleTap();
    EXPECT_EQ(drag({150}), QString());
    drainEvents();
    EXPECT_TRUE(shown.empty());
    EXPECT_EQ(VideoPlayerUtils::state(), app::VideoPlayerState::playing);
    EXPECT_EQ(engine.count(QStringLiteral("seekTo")), 0);
    EXPECT_FALSE(bubbleShown());

    // A drag that began unlocked and is locked midway does nothing more.
    app::lockState = false;
    state->_onHorizontalDragStart();
    state->_onHorizontalDragUpdate(60);
    app::lockState = true;
    state->_onHorizontalDragUpdate(60);
    state->_onHorizontalDragEnd();
    drainEvents();
    EXPECT_EQ(bubbleText(), QStringLiteral("快进至：00:50"));
    EXPECT_EQ(engine.count(QStringLiteral("seekTo")), 0);
}

TEST_F(GestureLayer, AHideTimerOfALayerTakenDownReachesNothing) {
    open(100'000'000);
    makeLayer();
    state->_onTap();
    state->_onTap();
    QPointer<QTimer> timer = hideTimer();
    ASSERT_TRUE(timer);
    layer.reset();
    EXPECT_TRUE(timer.isNull());
    EXPECT_EQ(shown, (std::vector<bool>{false, true}));
}

TEST_F(GestureLayer, ADragBrokenOffSeeksNothing) {
    open(100'000'000);
    makeLayer();
    QTest::mousePress(state, Qt::LeftButton, {}, QPoint(200, 150));
    QTest::mouseMove(state, QPoint(300, 150));
    ASSERT_TRUE(bubbleShown());
    // Hidden mid-drag (the window put away): the drag is dropped, the bubble goes.
    layer->hide();
    EXPECT_FALSE(bubbleShown());
    EXPECT_FALSE(state->_isPanning);
    layer->show();
    QTest::mousePress(state, Qt::LeftButton, {}, QPoint(200, 150));
    QTest::mouseMove(state, QPoint(300, 150));
    ASSERT_TRUE(bubbleShown());
    layer.reset();
    drainEvents();
    EXPECT_EQ(engine.count(QStringLiteral("seekTo")), 0);
}

TEST_F(GestureLayer, RealPointerInputReachesTheLayer) {
    open(100'000'000);
    makeLayer();
    reportPosition(40'000'000);
    // A press, a move of 150 to the right in steps, a release: a seek drag.
    QTest::mousePress(state, Qt::LeftButton, {}, QPoint(200, 150));
    for (int x = 230; x <= 350; x += 30) QTest::mouseMove(state, QPoint(x, 152));
    EXPECT_EQ(bubbleText(), QStringLiteral("快进至：01:05"));
    QTest::mouseRelease(state, Qt::LeftButton, {}, QPoint(350, 152));
    ASSERT_TRUE(waitForSeeks(1));
    EXPECT_EQ(lastSeekTarget(), 65'000'000);
    // A vertical drag is taken and does nothing.
    QTest::mousePress(state, Qt::LeftButton, {}, QPoint(300, 50));
    QTest::mouseMove(state, QPoint(302, 150));
    QTest::mouseRelease(state, Qt::LeftButton, {}, QPoint(302, 250));
    drainEvents();
    EXPECT_EQ(engine.count(QStringLiteral("seekTo")), 1);
    EXPECT_TRUE(shown.empty());
    // A click is a tap once the double-tap wait has passed.
    QTest::mouseClick(state, Qt::LeftButton, {}, QPoint(300, 150));
    EXPECT_TRUE(shown.empty());
    ASSERT_TRUE(testing_support::runUntil([&] { return !shown.empty(); }, 2000));
    EXPECT_EQ(shown, std::vector<bool>{false});
}

}  // namespace
