// The controller's position after a seek, its end, and listeners removed mid-notification.
#include "overlay_fixture.h"

using app::VideoPlayerState;
using app::VideoPlayerUtils;
using namespace overlay_testing;
using testing_support::finish;
using testing_support::runUntil;

namespace {

// Checks what the controller tells its listeners when seeks, the end of a video and listener
// removal overlap. Two listeners registered before a video opens record states and whole seconds
// in order, and the tests compare these records with what state() and position() answer. The
// scripted engine can hold a seek's result back, which lets a test place other events between the
// request and its completion.
class ControllerMends : public ControllerFixture {
protected:
    std::vector<VideoPlayerState> states;
    std::vector<int> seconds;
    // Only its address is used: it tells this fixture's listeners apart from those a test
    // registers itself.
    int key = 0;
    void SetUp() override {
        VideoPlayerUtils::statusListener(&key, [this](VideoPlayerState s) { states.push_back(s); });
        VideoPlayerUtils::positionListener(&key, [this](int s) { seconds.push_back(s); });
    }
    // Counts over the whole history, because state() alone cannot show that completed was
    // announced twice.
    int completions() const { return int(std::count(states.begin(), states.end(), VideoPlayerState::completed)); }
};

TEST_F(ControllerMends, PositionAfterASeekWhilePaused) {
    open(100'000'000);
    finish(VideoPlayerUtils::pauseVideo());
    // Moves the controller to 40 s first, so the 65 expected below can only come from the seek.
    reportPosition(40'000'000);
    finish(VideoPlayerUtils::seekTo(std::chrono::seconds(65)));
    EXPECT_EQ(VideoPlayerUtils::position(), std::chrono::seconds(65));
    EXPECT_EQ(seconds.back(), 65);
}

TEST_F(ControllerMends, OnlyTheNewestSeekTakesThePosition) {
    open(100'000'000);
    finish(VideoPlayerUtils::pauseVideo());
    engine.holdSeeks = true;
    auto first = testing_support::start(VideoPlayerUtils::seekTo(std::chrono::seconds(10)));
    runUntil([&] { return engine.player(id).heldSeek.has_value(); }, 1000);
    // Takes the first seek's result out and empties the slot; with it still filled, the next wait
    // would return before the second seek had reached the engine.
    auto firstResult = *engine.player(id).heldSeek;
    engine.player(id).heldSeek.reset();
    auto second = testing_support::start(VideoPlayerUtils::seekTo(std::chrono::seconds(20)));
    runUntil([&] { return engine.player(id).heldSeek.has_value(); }, 1000);
    // The older seek finishes first, reporting its target; it is not the newest one.
    engine.player(id).position = 10'000'000;
    firstResult.success(QVariantMap{});
    runUntil([&] { return first->done; }, 1000);
    EXPECT_NE(VideoPlayerUtils::position(), std::chrono::seconds(10));
    engine.releaseSeek(id);
    runUntil([&] { return second->done; }, 1000);
    EXPECT_EQ(VideoPlayerUtils::position(), std::chrono::seconds(20));
}

TEST_F(ControllerMends, ASeekToTheEndCompletesOnce) {
    open(100'000'000);
    engine.holdSeeks = true;
    auto seek = testing_support::start(VideoPlayerUtils::seekTo(std::chrono::seconds(100)));
    runUntil([&] { return engine.player(id).heldSeek.has_value(); }, 1000);
    // The engine reaches the end while the seek is still running.
    engine.reachEnd(id);
    drainEvents();
    engine.releaseSeek(id);
    runUntil([&] { return seek->done; }, 1000);
    EXPECT_EQ(VideoPlayerUtils::state(), VideoPlayerState::completed);
    // A report at the full length, 100 s, arrives after completion and must not announce it again.
    engine.report(id, 100'000'000);
    drainEvents();
    EXPECT_EQ(completions(), 1);
}

TEST_F(ControllerMends, ARevisedDurationStillCompletesOnce) {
    open(100'000'000);
    // The engine learns the real length after the open: 99.96 s.
    engine.player(id).duration = 99'960'000;
    engine.report(id, 50'000'000);
    drainEvents();
    engine.reachEnd(id);
    runUntil([&] { return VideoPlayerUtils::state() == VideoPlayerState::completed; }, 1000);
    // This equals the revised length but is 40,000 µs short of the 100,000,000 given at the open.
    engine.report(id, 99'960'000);
    drainEvents();
    EXPECT_EQ(completions(), 1);
}

TEST_F(ControllerMends, AListenerRemovedDuringANotificationIsNotCalled) {
    open(100'000'000);
    int other = 0;
    std::vector<int> heardByOther;
    // The first listener takes the other one down, as a rebuild takes a control down.
    int remover = 0;
    VideoPlayerUtils::positionListener(&remover, [&](int) { VideoPlayerUtils::removePositionListener(&other); });
    // The empty records expected below require the remover to be called first, so it is registered
    // ahead of this one.
    VideoPlayerUtils::positionListener(&other, [&](int s) { heardByOther.push_back(s); });
    std::vector<VideoPlayerState> statesOfOther;
    VideoPlayerUtils::statusListener(&remover,
                                     [&](VideoPlayerState) { VideoPlayerUtils::removeStatusListener(&other); });
    VideoPlayerUtils::statusListener(&other, [&](VideoPlayerState s) { statesOfOther.push_back(s); });
    reportPosition(3'000'000);
    finish(VideoPlayerUtils::pauseVideo());
    EXPECT_TRUE(heardByOther.empty());
    EXPECT_TRUE(statesOfOther.empty());
    // The fixture's own listener still hears the change: 3,000,000 µs arrives once, as 3.
    EXPECT_EQ(seconds, std::vector<int>{3});
}

}  // namespace
