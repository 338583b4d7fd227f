// The controller's seeks in flight are counted, and only an initialised video resumes.
#include "cue_fixture.h"

namespace cue_testing {
namespace {

using app::VideoPlayerState;
using testing_support::finish;
using testing_support::start;

class ControllerMends : public CueTest {
protected:
    std::vector<int> seconds;
    std::vector<VideoPlayerState> states;
    int key = 0;

    void SetUp() override {
        CueTest::SetUp();
        VideoPlayerUtils::positionListener(&key, [this](int s) { seconds.push_back(s); });
        VideoPlayerUtils::statusListener(&key, [this](VideoPlayerState s) { states.push_back(s); });
    }
    void TearDown() override {
        VideoPlayerUtils::removePositionListener(&key);
        VideoPlayerUtils::removeStatusListener(&key);
        CueTest::TearDown();
    }
};

// A repeat's seek and a slider's seek overlap: the first to finish must not let stale positions
// through while the other still runs.
TEST_F(ControllerMends, OverlappingSeeksHoldPositionsUntilTheLastEnds) {
    const qint64 id = openVideo();
    holdAllSeeks = true;
    auto first = start(VideoPlayerUtils::seekTo(2s));
    auto second = start(VideoPlayerUtils::seekTo(7s));
    ASSERT_TRUE(runUntil([&] { return heldSeeks.size() == 2; }));
    releaseHeldSeek(0);
    ASSERT_TRUE(runUntil([&] { return first->done; }));
    engine.report(id, 3'000'000);  // stale: the second seek is still on its way
    drainEvents();
    EXPECT_TRUE(seconds.empty());
    releaseHeldSeek(1);
    ASSERT_TRUE(runUntil([&] { return second->done; }));
    engine.report(id, 7'300'000);
    drainEvents();
    EXPECT_EQ(seconds, std::vector<int>{7});
}

struct ResumeCase {
    const char* name;
    bool broken;   // the open failed
    bool opening;  // the open has not finished
    bool handle;   // playerHandle(url()) instead of resumeVideo()
};

class ResumeWithoutAVideo : public ControllerMends, public ::testing::WithParamInterface<ResumeCase> {};

// A failed or still-opening instance has nothing to play: neither operation reports playing.
TEST_P(ResumeWithoutAVideo, NeverReportsPlaying) {
    const ResumeCase c = GetParam();
    const QString path = QStringLiteral("/docs/x.MP4");
    if (c.broken) engine.brokenPaths.insert(path);
    if (c.opening) engine.slowPaths.insert(path);
    auto opening = start(VideoPlayerUtils::playVideo(path));
    if (!c.opening) {
        ASSERT_TRUE(runUntil([&] { return opening->done; }));
    }
    drainEvents();
    engineLog.clear();
    states.clear();
    finish(c.handle ? VideoPlayerUtils::playerHandle(VideoPlayerUtils::url()) : VideoPlayerUtils::resumeVideo());
    drainEvents();
    EXPECT_TRUE(states.empty());
    EXPECT_EQ(count(QStringLiteral("play")), 0);
    EXPECT_EQ(VideoPlayerUtils::state(), VideoPlayerState::stopped);
    if (c.opening) {
        engine.releaseInitialize(engine.lastId());
        runUntil([&] { return opening->done; });
    }
}

INSTANTIATE_TEST_SUITE_P(Instances, ResumeWithoutAVideo,
                         ::testing::Values(ResumeCase{"failedResume", true, false, false},
                                           ResumeCase{"failedHandle", true, false, true},
                                           ResumeCase{"openingResume", false, true, false},
                                           ResumeCase{"openingHandle", false, true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ControllerMends, AnInitialisedVideoStillResumesAndToggles) {
    openVideo();
    states.clear();
    finish(VideoPlayerUtils::pauseVideo());
    finish(VideoPlayerUtils::resumeVideo());
    finish(VideoPlayerUtils::playerHandle(VideoPlayerUtils::url()));
    finish(VideoPlayerUtils::playerHandle(VideoPlayerUtils::url()));
    EXPECT_EQ(states, (std::vector<VideoPlayerState>{VideoPlayerState::paused, VideoPlayerState::playing,
                                                     VideoPlayerState::paused, VideoPlayerState::playing}));
}

}  // namespace
}  // namespace cue_testing
