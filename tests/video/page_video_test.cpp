// The player page's side of opening a video, against the scripted engine.
#include <gtest/gtest.h>
#include <toolkit/circular_progress_indicator.h>
#include <toolkit/texture_view.h>

#include <QApplication>

#include "fake_video_engine.h"
#include "page_window.h"
#include "player/video_player_utils.h"
#include "support/event_loop.h"
#include "support/task_runner.h"
#include "widget/video_player_page.h"

using app::VideoPlayerState;
using app::VideoPlayerUtils;
using app::detail::VideoPlayerPageState;
using testing_support::finish;

namespace {

using testing_support::PageWindow;

class PageOpensVideo : public ::testing::Test {
protected:
    testing_support::FakeVideoEngine engine;
    void TearDown() override {
        VideoPlayerUtils::dispose();
        testing_support::drainEvents();  // the release calls complete
    }
};

TEST_F(PageOpensVideo, ProgressBeforeTheOpenAndTheVideoAfterIt) {
    engine.sizeForNewPlayers = QSize(400, 300);
    PageWindow page;
    EXPECT_TRUE(page.showsProgress());
    EXPECT_EQ(page.video(), nullptr);

    finish(VideoPlayerUtils::playVideo(QStringLiteral("/videos/a.MP4")));
    ASSERT_NE(page.video(), nullptr);
    EXPECT_FALSE(page.showsProgress());
    EXPECT_DOUBLE_EQ(page.video()->aspectRatio(), 4.0 / 3.0);
    EXPECT_EQ(page.state->videoArea()->geometry(), QRect(0, 0, 600, 338));
    // Centred in the area, as wide as the height allows.
    EXPECT_NEAR(page.video()->box().center().x(), 300, 0.5);
    EXPECT_NEAR(page.video()->box().height(), 338, 0.5);

    // A later open replaces the view; the old one is gone.
    QPointer<QWidget> first = page.video();
    finish(VideoPlayerUtils::playVideo(QStringLiteral("/videos/b.MP4")));
    ASSERT_NE(page.video(), nullptr);
    EXPECT_NE(page.video(), first.data());
    testing_support::runUntil([&] { return first.isNull(); }, 200);
    EXPECT_TRUE(first.isNull());
}

// A failed open stops the indicator (it would turn for good) and leaves a video that shows alone.
TEST_F(PageOpensVideo, AFailedOpenStopsTheIndicatorAndKeepsAShownVideo) {
    engine.brokenPaths << QStringLiteral("/videos/broken.MP4");
    PageWindow page;
    finish(VideoPlayerUtils::playVideo(QStringLiteral("/videos/broken.MP4")));
    EXPECT_FALSE(page.showsProgress());
    EXPECT_EQ(page.video(), nullptr);
    EXPECT_EQ(page.state->videoArea()->objectName(), QStringLiteral("videoUnavailable"));

    finish(VideoPlayerUtils::playVideo(QStringLiteral("/videos/a.MP4")));
    QWidget* shown = page.video();
    ASSERT_NE(shown, nullptr);
    finish(VideoPlayerUtils::playVideo(QStringLiteral("/videos/broken.MP4")));
    EXPECT_EQ(page.video(), shown);
}

TEST_F(PageOpensVideo, APageTakenDownUnsubscribesAndDisposesTheController) {
    {
        PageWindow page;
        finish(VideoPlayerUtils::playVideo(QStringLiteral("/videos/a.MP4")));
        ASSERT_EQ(VideoPlayerUtils::state(), VideoPlayerState::playing);
    }
    EXPECT_EQ(VideoPlayerUtils::state(), VideoPlayerState::stopped);
    EXPECT_TRUE(VideoPlayerUtils::url().isEmpty());
    testing_support::runUntil([&] { return engine.disposed.contains(engine.lastId()); }, 500);
    EXPECT_TRUE(engine.disposed.contains(engine.lastId()));
    // Nobody listens any more: a later open reaches no destroyed page.
    finish(VideoPlayerUtils::playVideo(QStringLiteral("/videos/b.MP4")));
    EXPECT_EQ(VideoPlayerUtils::state(), VideoPlayerState::playing);
}

}  // namespace
