// Seeks told in advance (prepare), as a tapped cue's repeat tells them: the plays to come and the
// next cue are answered by standby cores, on the cue's own first frame, which stays on screen for
// its time; and the standbys go when they are no longer needed. The real libmpv plug-in, on
// frame-numbered videos.
#include "memory_pressure.h"
#include "numbered_player.h"

namespace {

// What one play showed: the frame it landed on, and the first frame shown near the cue's start
// once it was asked for (-1 when none): a frame a little past the start there means the play
// began late, whatever the landing said. Waits until playback has moved past the start frame,
// when it plays.
struct Play {
    Landing landing;
    int firstNearStart = -1;
    qint64 startShownMs = -1;  // how long the start frame stayed before the next one; -1 unknown
};

// A seek to the frame `start`, told in advance as a cue's first play tells it: the seek first, then
// (`resume`, as a tap does it) the play, then the targets to come.
Play play(Player& player, int start, std::vector<int> prepared = {}, bool resume = false) {
    const std::size_t from = player.shown.size();
    auto seek = player.engine->seekTo(frameStart(start));
    std::shared_ptr<testing_support::TaskOutcome> resumed;
    if (resume) resumed = testing_support::start(player.engine->play());
    for (int frame : prepared) finish(player.engine->prepare(frameStart(frame)));
    const auto outcome = finish(std::move(seek), 15000);
    EXPECT_TRUE(outcome->done && !outcome->error);
    if (resumed) EXPECT_TRUE(runUntil([&] { return resumed->done; }, 15000));
    Play result;
    result.landing = {player.position(), player.onScreen()};
    // The frames of the run before the seek lie well past the start: the waits between plays
    // are longer than five frames.
    const auto nearStart = [&](int frame) { return frame >= start - 2 && frame <= start + 5; };
    // A paused video stays on the start.
    if (player.engine->value().isPlaying)
        EXPECT_TRUE(runUntil(
            [&] {
                return player.shown.size() > from && nearStart(player.shown.back()) && player.shown.back() != start;
            },
            15000))
            << "playback never went on past the start";
    for (std::size_t i = from; i < player.shown.size(); ++i) {
        if (!nearStart(player.shown[i])) continue;
        result.firstNearStart = player.shown[i];
        // The same frame may be painted again; what counts is when another replaced it.
        for (std::size_t j = i + 1; j < player.shown.size(); ++j) {
            if (player.shown[j] == player.shown[i]) continue;
            result.startShownMs = player.shown.msAt(j) - player.shown.msAt(i);
            break;
        }
        break;
    }
    return result;
}

struct TapCase {
    const char* name;
    QString (Media::*file)();
    int cueFrame;
    int nextFrame;  // where the next cue starts
};

class PreparedTaps : public ::testing::TestWithParam<TapCase> {};

// Two taps on a cue, three plays each, then Right to the next cue: every play starts on the cue's
// first frame; every play after the first is a swap, the second tap's first too, and so is Right;
// a swapped-in frame stays for about a frame before playback goes on; never two cores heard.
TEST_P(PreparedTaps, EveryPlayStartsOnTheCuesFirstFrameAndOnlyTheFirstDecodes) {
    const TapCase& c = GetParam();
    const QString path = (gMedia->*c.file)();
    ASSERT_FALSE(path.isEmpty()) << "ffmpeg made no video";
    {
        Player player(path);
        for (int tap = 1; tap <= 2; ++tap) {
            for (int n = 1; n <= 3; ++n) {
                SCOPED_TRACE(testing::Message() << "tap " << tap << " play " << n);
                const bool swapExpected = tap > 1 || n > 1;
                if (swapExpected) {
                    // The test waits for a standby; how soon it is there is for the benchmark.
                    ASSERT_TRUE(runUntil([&] { return player.figures().readyStandbys >= 1; }, 15000));
                }
                const qint64 swaps = player.figures().swaps;
                const Play p =
                    n == 1 ? play(player, c.cueFrame, {c.cueFrame, c.nextFrame}, true) : play(player, c.cueFrame);
                // A plain seek of a playing video answers a moment after it landed, maybe a frame
                // later; what it showed first is exact either way.
                EXPECT_NEAR(p.landing.frame, c.cueFrame, swapExpected ? 0 : 1);
                EXPECT_EQ(p.firstNearStart, c.cueFrame);
                EXPECT_EQ(player.figures().swaps, swaps + (swapExpected ? 1 : 0));
                if (swapExpected) {
                    EXPECT_NEAR(double(p.landing.position), double(frameStart(c.cueFrame).count()), kOneFrame);
                    // Held for a frame interval: at least half of one, however slow the machine.
                    EXPECT_GE(p.startShownMs, qint64(kFrameUs / 2000)) << "the start frame was replaced at once";
                }
                testing_support::waitThrough(400ms);  // the play itself
            }
            finish(player.engine->pause());
        }
        // Right: the next cue was got ready during the repeat.
        ASSERT_TRUE(runUntil([&] { return player.figures().readyStandbys == 2; }, 15000))
            << player.figures().readyStandbys;
        const qint64 swaps = player.figures().swaps;
        const Play right = play(player, c.nextFrame, {c.nextFrame});
        EXPECT_EQ(player.figures().swaps, swaps + 1);
        EXPECT_EQ(right.landing.frame, c.nextFrame);
        EXPECT_EQ(right.firstNearStart, c.nextFrame);
        EXPECT_LE(player.mostHeard.load(), 1);
        EXPECT_LE(player.figures().liveCores, 3);
    }
    expectNoCoresLeft();
}

INSTANTIATE_TEST_SUITE_P(Cues, PreparedTaps,
                         ::testing::Values(TapCase{"lateInATwoSecondGap", &Media::gop48, 90, 110},
                                           TapCase{"lateInATenSecondGap", &Media::gop240Long, 220, 236},
                                           TapCase{"earlyInATenSecondGap", &Media::gop240, 12, 40}),
                         [](const auto& info) { return std::string(info.param.name); });

// The second play straight after the first has landed, before any standby is there: it waits
// for the standby that the first play's prepare sent off, and is a swap.
TEST(Prepared, ASecondPlayStraightAfterTheFirstIsASwap) {
    {
        Player player(gMedia->gop240());
        const int cueFrame = 200;
        finish(player.engine->play());
        const qint64 swaps = player.figures().swaps;
        const Play first = play(player, cueFrame, {cueFrame});
        // A plain seek while playing keeps mpv's own timing: on a busy machine the next frame may
        // be on screen by the time its landing is heard, or even painted first. What this test is
        // about is the second play.
        EXPECT_NEAR(first.landing.frame, cueFrame, 1);
        EXPECT_NEAR(first.firstNearStart, cueFrame, 1);
        const Play second = play(player, cueFrame);
        EXPECT_EQ(player.figures().swaps, swaps + 1);
        EXPECT_EQ(second.landing.frame, cueFrame);
        EXPECT_LE(player.mostHeard.load(), 1);
    }
    expectNoCoresLeft();
}

// Standbys held for two cues go with a seek elsewhere (that one lands as a plain seek), with the
// opening of another video, and with the video's dispose.
TEST(Prepared, TheStandbysGoWithASeekElsewhereAnotherVideoAndTheDispose) {
    ControllerVideo video;
    finish(VideoPlayerUtils::playVideo(gMedia->gop48()), 15000);
    ASSERT_TRUE(VideoPlayerUtils::isInitialized());
    const auto prepareTwo = [&video] {
        finish(VideoPlayerUtils::seekTo(frameStart(100)));
        finish(VideoPlayerUtils::prepareAt(frameStart(100)));
        finish(VideoPlayerUtils::prepareAt(frameStart(130)));
        return runUntil([&video] { return video.figures().readyStandbys == 2; }, 15000);
    };
    ASSERT_TRUE(prepareTwo());
    EXPECT_EQ(video.figures().liveCores, 3);
    const qint64 swaps = video.figures().swaps;
    finish(VideoPlayerUtils::seekTo(frameStart(20)));
    EXPECT_NEAR(double(VideoPlayerUtils::position().count()), double(frameStart(20).count()), kOneFrame);
    EXPECT_EQ(video.figures().swaps, swaps);
    EXPECT_EQ(video.figures().readyStandbys, 0);

    ASSERT_TRUE(prepareTwo());
    const qint64 first = video.textureId();
    finish(VideoPlayerUtils::playVideo(gMedia->gop240()), 15000);
    ASSERT_TRUE(VideoPlayerUtils::isInitialized());
    ASSERT_NE(video.textureId(), first);
    EXPECT_EQ(figures(first).readyStandbys, 0);
    EXPECT_EQ(video.figures().readyStandbys, 0);
    EXPECT_TRUE(runUntil([&] { return figures(first).liveCores == 0 && video.figures().liveCores == 1; }, 10000))
        << figures(first).liveCores << " " << video.figures().liveCores;

    ASSERT_TRUE(prepareTwo());
    VideoPlayerUtils::dispose();
    expectNoCoresLeft();
}

// Linux's estimate of the memory still free, as /proc/meminfo writes it; anything else is unknown.
TEST(MemoryPressure, ReadsWhatTheSystemCanStillGive) {
    struct Case {
        const char* text;
        qint64 bytes;
    };
    const Case cases[] = {
        {"MemTotal:        8000000 kB\nMemFree:          100000 kB\nMemAvailable:    2000000 kB\n", 2'048'000'000},
        {"MemAvailable:          0 kB\n", 0},
        {"MemTotal:        8000000 kB\nMemFree:          100000 kB\n", -1},  // a kernel before 3.14
        {"MemAvailable:    lots kB\n", -1},
        {"MemAvailable:    2000 MB\n", -1},
        {"MemAvailable:    -5 kB\n", -1},
        {"", -1},
    };
    for (const Case& c : cases) EXPECT_EQ(host::mpv::availableMemory(c.text), c.bytes) << c.text;
}

}  // namespace
