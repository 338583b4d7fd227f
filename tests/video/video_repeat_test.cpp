// Repeats of one cue on the real libmpv plug-in: the second and third seek to the same start are
// answered by a standby core; and the study modes' stop at a position and speed. Each frame of the
// generated videos carries its number in a band of white boxes, so the frame on screen can be read
// back from the texture.
#include <toolkit/texture_view.h>

#include "numbered_player.h"
#include "study/cue_repeat.h"

namespace {

// The one standby a landed seek makes for the video that paints into `textureId`, ready at its
// target.
bool standbyReady(qint64 textureId) {
    return runUntil([textureId] { return figures(textureId).readyStandbys == 1; }, 15000);
}

// The standby is made a moment after a landing that no other seek follows; a repeat sent once
// it exists finds it on its way, or ready.
bool standbyOnItsWay(qint64 textureId) {
    return runUntil([textureId] { return figures(textureId).liveCores == 2; }, 15000);
}

// Three plays of one cue --------------------------------------------------------------------

struct RepeatCase {
    const char* name;
    QString (Media::*file)();
    int startFrame;
    std::chrono::microseconds length;
};

class ThreePlays : public ::testing::TestWithParam<RepeatCase> {};

TEST_P(ThreePlays, EachShowsTheFrameAtTheCueStartAndNothingElse) {
    const RepeatCase& cue = GetParam();
    const QString path = (gMedia->*cue.file)();
    ASSERT_FALSE(path.isEmpty()) << "ffmpeg made no video";
    {
        Player player(path);
        const auto start = frameStart(cue.startFrame);
        finish(player.engine->play());
        for (int play = 1; play <= 3; ++play) {
            SCOPED_TRACE(play);
            // The repeat's wait leaves the standby time to get there; here the test waits for it.
            if (play > 1) {
                ASSERT_TRUE(standbyReady(player.textureId));
            }
            const Landing landing = seek(player, start);
            EXPECT_NEAR(double(landing.position), double(start.count()),
                        play == 1 ? kPlainSeekWhilePlaying : kOneFrame);
            EXPECT_NEAR(landing.frame, cue.startFrame, 1);
            if (qEnvironmentVariableIsSet("TESSA_SCREENSHOT_DIR"))
                player.texture->currentFrame().save(QStringLiteral("%1/repeat-%2-play%3.png")
                                                        .arg(qEnvironmentVariable("TESSA_SCREENSHOT_DIR"))
                                                        .arg(QString::fromLatin1(cue.name))
                                                        .arg(play));
            const std::size_t from = player.shown.size();
            // The cue plays (to the end of the file for the last one).
            runUntil(
                [&] {
                    return player.position() >= start.count() + cue.length.count() || !player.engine->value().isPlaying;
                },
                5000);
            // Only frames of this play, in order: nothing of the other core, nothing from elsewhere.
            const int lastFrame = int(player.position() / kFrameUs) + 2;
            int previous = cue.startFrame - 1;
            for (std::size_t i = from; i < player.shown.size(); ++i) {
                EXPECT_GE(player.shown[i], previous) << "frame " << i;
                EXPECT_LE(player.shown[i], lastFrame) << "frame " << i;
                previous = std::max(previous, player.shown[i]);
            }
        }
        EXPECT_EQ(player.figures().swaps, 2) << "plays 2 and 3 come from the standby";
    }
    expectNoCoresLeft();
}

INSTANTIATE_TEST_SUITE_P(Cues, ThreePlays,
                         ::testing::Values(RepeatCase{"keyframes2sApart", &Media::gop48, 95,
                                                      1s},  // the frame before a keyframe
                                           RepeatCase{"keyframes10sApart", &Media::gop240, 239, 1s},
                                           RepeatCase{"atTheVeryStart", &Media::gop240, 0, 500ms},
                                           RepeatCase{"shorterThanAFrame", &Media::gop240, 150, 10ms},
                                           RepeatCase{"withoutAudio", &Media::gop240Silent, 200, 1s}),
                         [](const auto& info) { return std::string(info.param.name); });

// A cue that runs to the end of the file: each play ends at the end, and the next starts again.
TEST(Repeat, ACueAtTheVeryEndPlaysToTheEndEachTime) {
    {
        Player player(gMedia->gop240());
        const int startFrame = kFrames - 12;
        const auto start = frameStart(startFrame);
        const qint64 swaps = player.figures().swaps;
        for (int play = 1; play <= 3; ++play) {
            SCOPED_TRACE(play);
            // Paused at the end (or, the first time, after the open): the seek shows the cue's start.
            if (play > 1) {
                ASSERT_TRUE(standbyReady(player.textureId));
            }
            const Landing landing = seek(player, start);
            EXPECT_EQ(landing.frame, startFrame);
            EXPECT_NEAR(double(landing.position), double(start.count()), kOneFrame);
            EXPECT_FALSE(player.engine->value().isPlaying);
            // Played from there, it stops at the end, on the last frame.
            finish(player.engine->play());
            ASSERT_TRUE(runUntil([&] { return !player.engine->value().isPlaying; }, 5000));
            EXPECT_EQ(player.engine->value().position, player.engine->value().duration);
            EXPECT_TRUE(runUntil([&] { return player.onScreen() >= kFrames - 2; }, 5000)) << player.onScreen();
        }
        EXPECT_EQ(player.figures().swaps - swaps, 2) << "plays 2 and 3 come from the standby";
    }
    expectNoCoresLeft();
}

// Between the plays ------------------------------------------------------------------------------

TEST(Repeat, ASeekElsewhereLandsNormallyAndDropsTheStandby) {
    {
        Player player(gMedia->gop240());
        const int cueFrame = 230, elsewhereFrame = 40;
        seek(player, frameStart(cueFrame));
        ASSERT_TRUE(standbyReady(player.textureId));
        const qint64 swaps = player.figures().swaps;
        // Another cue: the plain result, and the standby no longer waits at the first one.
        const Landing elsewhere = seek(player, frameStart(elsewhereFrame));
        EXPECT_EQ(elsewhere.frame, elsewhereFrame);
        EXPECT_NEAR(double(elsewhere.position), double(frameStart(elsewhereFrame).count()), kOneFrame);
        EXPECT_EQ(player.figures().swaps, swaps);
        // Back to the first cue before the standby followed: a plain seek again, on the right frame.
        const Landing back = seek(player, frameStart(cueFrame));
        EXPECT_EQ(back.frame, cueFrame);
        EXPECT_EQ(player.figures().swaps, swaps);
        // Now it stands in, for the cue played last.
        ASSERT_TRUE(standbyReady(player.textureId));
        EXPECT_EQ(seek(player, frameStart(cueFrame)).frame, cueFrame);
        EXPECT_EQ(player.figures().swaps, swaps + 1);
        // At most one standby per video, at any time.
        EXPECT_LE(player.figures().liveCores, 2);
    }
    expectNoCoresLeft();
}

// A tap on another cue while the standby is still on its way to the first: that work stops, and
// the standby comes to wait at the new cue instead.
TEST(Repeat, ASeekElsewhereWhileTheStandbyIsOnItsWayMovesItToTheNewTarget) {
    {
        Player player(gMedia->gop240());
        finish(player.engine->play());
        seek(player, frameStart(235));
        const Landing elsewhere = seek(player, frameStart(100));
        EXPECT_NEAR(elsewhere.frame, 100, 1);
        ASSERT_TRUE(standbyReady(player.textureId));
        const qint64 swaps = player.figures().swaps;
        const Landing again = seek(player, frameStart(100));
        EXPECT_NEAR(again.frame, 100, 1);  // playing on: one frame may have passed
        EXPECT_EQ(player.figures().swaps, swaps + 1);
        // The stopped one is destroyed in the background.
        EXPECT_TRUE(runUntil([&] { return player.figures().liveCores <= 2; }, 5000));
    }
    expectNoCoresLeft();
}

// The second play comes before the standby is there (keyframes far apart, a short cue): it waits for
// the standby rather than starting a decode of its own, and plays on from the cue's start.
TEST(Repeat, ARepeatBeforeTheStandbyIsThereWaitsForIt) {
    {
        Player player(gMedia->gop240());
        finish(player.engine->play());
        const int cueFrame = 238;
        seek(player, frameStart(cueFrame));
        ASSERT_TRUE(standbyOnItsWay(player.textureId));
        const qint64 swaps = player.figures().swaps;
        const std::size_t from = player.shown.size();
        const Landing again = seek(player, frameStart(cueFrame));
        EXPECT_NEAR(again.frame, cueFrame, 1);  // playing on: one frame may have passed
        EXPECT_EQ(player.figures().swaps, swaps + 1);
        EXPECT_TRUE(player.engine->value().isPlaying);
        EXPECT_TRUE(runUntil([&] { return player.onScreen() > cueFrame + 3; }, 5000));
        // While it waited, the picture held still: nothing past the cue was shown.
        for (std::size_t i = from; i < player.shown.size(); ++i) EXPECT_LE(player.shown[i], cueFrame + 40) << i;
    }
    expectNoCoresLeft();
}

// A seek elsewhere while a repeat waits for the standby: both end where the last one went.
TEST(Repeat, ASeekElsewhereWhileARepeatWaitsEndsBothThere) {
    {
        Player player(gMedia->gop240());
        finish(player.engine->play());
        seek(player, frameStart(230));
        ASSERT_TRUE(standbyOnItsWay(player.textureId));
        auto waiting = testing_support::start(player.engine->seekTo(frameStart(230)));
        const Landing elsewhere = seek(player, frameStart(30));
        ASSERT_TRUE(runUntil([&] { return waiting->done; }, 10000));
        EXPECT_FALSE(waiting->error);
        EXPECT_NEAR(elsewhere.frame, 30, 1);
        EXPECT_NEAR(double(elsewhere.position), double(frameStart(30).count()), kPlainSeekWhilePlaying);
        EXPECT_TRUE(player.engine->value().isPlaying);
        EXPECT_TRUE(runUntil([&] { return player.onScreen() > 33; }, 5000));
    }
    expectNoCoresLeft();
}

// A play or pause that comes while a repeat waits for the standby decides how the standby goes on.
struct WhileWaitingCase {
    const char* name;
    bool playingBefore;
    bool pauseWhileWaiting;  // else play
    bool playingAfter;
};

class WhileTheRepeatWaits : public ::testing::TestWithParam<WhileWaitingCase> {};

TEST_P(WhileTheRepeatWaits, ThePlayStateAskedForLast) {
    const WhileWaitingCase& c = GetParam();
    {
        Player player(gMedia->gop240());
        const int cueFrame = 236;
        if (c.playingBefore) finish(player.engine->play());
        seek(player, frameStart(cueFrame));
        ASSERT_TRUE(standbyOnItsWay(player.textureId));
        auto repeat = testing_support::start(player.engine->seekTo(frameStart(cueFrame)));
        auto change = testing_support::start(c.pauseWhileWaiting ? player.engine->pause() : player.engine->play());
        ASSERT_TRUE(runUntil([&] { return repeat->done && change->done; }, 10000));
        EXPECT_FALSE(repeat->error);
        EXPECT_FALSE(change->error);
        testing_support::drainEvents();
        EXPECT_EQ(player.engine->value().isPlaying, c.playingAfter);
        if (c.playingAfter) {
            EXPECT_TRUE(runUntil([&] { return player.onScreen() > cueFrame + 3; }, 5000));
        } else {
            // Paused stays paused: a while later the picture is still the cue's start.
            testing_support::waitThrough(300ms);
            EXPECT_NEAR(player.onScreen(), cueFrame, 1);
            EXPECT_FALSE(player.engine->value().isPlaying);
        }
    }
    expectNoCoresLeft();
}

INSTANTIATE_TEST_SUITE_P(Changes, WhileTheRepeatWaits,
                         ::testing::Values(WhileWaitingCase{"pauseWhilePlaying", true, true, false},
                                           WhileWaitingCase{"playWhilePaused", false, false, true},
                                           WhileWaitingCase{"playWhilePlaying", true, false, true},
                                           WhileWaitingCase{"pauseWhilePaused", false, true, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Repeat, APauseDuringTheRepeatHoldsTheSwappedPlayStill) {
    {
        Player player(gMedia->gop240());
        const int cueFrame = 180;
        finish(player.engine->play());
        seek(player, frameStart(cueFrame));
        ASSERT_TRUE(standbyReady(player.textureId));
        finish(player.engine->pause());
        const Landing landing = seek(player, frameStart(cueFrame));
        EXPECT_EQ(landing.frame, cueFrame);
        EXPECT_FALSE(player.engine->value().isPlaying);
        // Paused stays paused: the standby was not started, the old core was stopped.
        testing_support::waitThrough(400ms);
        EXPECT_FALSE(player.engine->value().isPlaying);
        EXPECT_EQ(player.onScreen(), cueFrame);
        EXPECT_NEAR(double(player.position()), double(frameStart(cueFrame).count()), kOneFrame);
        // And play goes on from there.
        finish(player.engine->play());
        EXPECT_TRUE(runUntil([&] { return player.onScreen() > cueFrame + 3; }, 5000));
    }
    expectNoCoresLeft();
}

// Released with the video ----------------------------------------------------------------------

TEST(Repeat, DisposeReleasesTheStandbyCore) {
    qint64 textureId = 0;
    {
        Player player(gMedia->gop48());
        textureId = player.textureId;
        seek(player, frameStart(60));
        ASSERT_TRUE(standbyReady(textureId));
        EXPECT_EQ(player.figures().liveCores, 2);
    }
    // The dispose is answered at once; the release follows on the engine's thread.
    EXPECT_TRUE(runUntil([&] { return figures(textureId).readyStandbys == 0; }, 5000));
    expectNoCoresLeft();
}

// Each video's figures are its own: beside a video with a standby and a swap, another counts only
// its own core, and goes on counting it once the first is gone.
TEST(Figures, EachVideoCountsOnlyItsOwnCores) {
    {
        Player second(gMedia->gop240Silent());
        qint64 firstTexture = 0;
        {
            Player first(gMedia->gop48());
            firstTexture = first.textureId;
            seek(first, frameStart(60));
            ASSERT_TRUE(standbyReady(firstTexture));
            EXPECT_EQ(seek(first, frameStart(60)).frame, 60);
            EXPECT_EQ(first.figures().swaps, 1);
            EXPECT_TRUE(standbyReady(firstTexture));
            EXPECT_EQ(first.figures().liveCores, 2);
            const host::VideoEngineFigures other = second.figures();
            EXPECT_EQ(other.liveCores, 1);
            EXPECT_EQ(other.readyStandbys, 0);
            EXPECT_EQ(other.swaps, 0);
        }
        EXPECT_TRUE(runUntil([&] { return figures(firstTexture).liveCores == 0; }, 10000));
        EXPECT_EQ(second.figures().liveCores, 1);
    }
    expectNoCoresLeft();
}

TEST(Repeat, OpeningAnotherVideoReleasesTheStandbyCore) {
    ControllerVideo video;
    finish(VideoPlayerUtils::playVideo(gMedia->gop48()), 15000);
    ASSERT_TRUE(VideoPlayerUtils::isInitialized());
    const qint64 first = video.textureId();
    finish(VideoPlayerUtils::seekTo(frameStart(70)));
    ASSERT_TRUE(standbyReady(first));
    finish(VideoPlayerUtils::playVideo(gMedia->gop240Silent()), 15000);
    ASSERT_TRUE(VideoPlayerUtils::isInitialized());
    ASSERT_NE(video.textureId(), first);
    EXPECT_EQ(figures(first).readyStandbys, 0);
    EXPECT_EQ(video.figures().readyStandbys, 0);
    // The new video's one core is all that is left.
    EXPECT_TRUE(runUntil([&] { return figures(first).liveCores == 0 && video.figures().liveCores == 1; }, 10000))
        << figures(first).liveCores << " " << video.figures().liveCores;
    VideoPlayerUtils::dispose();
    expectNoCoresLeft();
}

// Through the controller, as the page's repeat drives it: three seeks and a pause, each play on the
// cue's first frame.
TEST(Repeat, TheControllersRepeatShowsTheCueStartOnEveryPlay) {
    ControllerVideo video;
    finish(VideoPlayerUtils::playVideo(gMedia->gop240()), 15000);
    ASSERT_TRUE(VideoPlayerUtils::isInitialized());
    // The controller's video is the only one open: its texture is the one with frames. The cue lies
    // early, so that the video plays on for 11 s while the test waits for the standby however busy
    // the machine: at the end it would be completed, not paused.
    const int cueFrame = 20;
    int key = 0;
    std::vector<int> seconds;
    VideoPlayerUtils::positionListener(&key, [&](int s) { seconds.push_back(s); });
    for (int play = 1; play <= 3; ++play) {
        SCOPED_TRACE(play);
        if (play > 1) {
            ASSERT_TRUE(standbyReady(video.textureId()));
        }
        finish(VideoPlayerUtils::seekTo(frameStart(cueFrame)));
        EXPECT_NEAR(double(VideoPlayerUtils::position().count()), double(frameStart(cueFrame).count()),
                    play == 1 ? kPlainSeekWhilePlaying : kOneFrame);
        EXPECT_EQ(VideoPlayerUtils::state(), app::VideoPlayerState::playing);
    }
    finish(VideoPlayerUtils::pauseVideo());
    EXPECT_EQ(VideoPlayerUtils::state(), app::VideoPlayerState::paused);
    EXPECT_FALSE(seconds.empty());
    VideoPlayerUtils::removePositionListener(&key);
    VideoPlayerUtils::dispose();
    expectNoCoresLeft();
}

// Once paused: the frame on screen has been noted. Until then a frame painted before the tap
// would be counted as the tap's.
bool onScreenNoted(const FrameLog& shown, const tessa::Texture& texture) {
    return runUntil([&] { return !shown.empty() && shown.back() == frameNumber(texture.currentFrame()); }, 5000);
}

// The frames painted from `from` on, for a failure's message.
std::string framesFrom(const FrameLog& shown, std::size_t from) {
    std::string frames;
    for (std::size_t i = from; i < shown.size(); ++i) frames += std::to_string(shown[i]) + " ";
    return frames;
}

// How far a pause answered while playing may still run on: mpv shows the frames it had already
// handed out, a frame or two, after it says paused. A pause by a seek while paused has none.
constexpr int kPauseTail = 2;

// What a tap on a paused cue painted from `from` on, the frame paused on being the last one
// painted before: at most the pause's own tail (frames just after the paused one), then the cue's
// first play from its first frame on, in order. Anything else, the paused place played on or
// a frame of elsewhere, is a glitch the learner sees.
void expectOnlyTheCuesOwnFrames(const FrameLog& shown, std::size_t from, int cueFrame, int tail) {
    ASSERT_GT(from, 0u);
    ASSERT_GT(shown.size(), from);
    const int pausedOn = shown[from - 1];
    std::size_t i = from;
    for (int previous = pausedOn; i < shown.size() && shown[i] != cueFrame; ++i) {
        EXPECT_GE(shown[i], previous) << "before the cue: " << framesFrom(shown, from);
        EXPECT_LE(shown[i], pausedOn + tail) << "before the cue: " << framesFrom(shown, from);
        previous = shown[i];
    }
    ASSERT_LT(i, shown.size()) << "the cue's first frame was never painted: " << framesFrom(shown, from);
    for (int previous = cueFrame; i < shown.size(); ++i) {
        EXPECT_GE(shown[i], previous) << framesFrom(shown, from);
        EXPECT_LE(shown[i], cueFrame + 24) << framesFrom(shown, from);
        previous = shown[i];
    }
}

// A second tap on the cue once its repeat is over: the core that played it last went back to its
// start, and stands in on the cue's own first frame. As a tap does it, the seek goes first and the
// play follows at once.
TEST(Repeat, ASecondTapAfterTheRepeatIsASwapOnTheCuesFirstFrame) {
    {
        Player player(gMedia->gop240());
        const int cueFrame = 220;
        finish(player.engine->play());
        for (int play = 1; play <= 3; ++play) {
            if (play > 1) {
                ASSERT_TRUE(standbyReady(player.textureId));
            }
            seek(player, frameStart(cueFrame));
            testing_support::waitThrough(500ms);
        }
        finish(player.engine->pause());
        ASSERT_TRUE(standbyReady(player.textureId));
        ASSERT_TRUE(onScreenNoted(player.shown, *player.texture));
        const qint64 swaps = player.figures().swaps;
        const std::size_t from = player.shown.size();
        auto landing = testing_support::start(player.engine->seekTo(frameStart(cueFrame)));
        auto resumed = testing_support::start(player.engine->play());
        ASSERT_TRUE(runUntil([&] { return landing->done && resumed->done && player.shown.size() >= from + 6; }, 5000))
            << framesFrom(player.shown, from);
        EXPECT_EQ(player.figures().swaps, swaps + 1);
        EXPECT_TRUE(player.engine->value().isPlaying);
        expectOnlyTheCuesOwnFrames(player.shown, from, cueFrame, kPauseTail);
    }
    expectNoCoresLeft();
}

// The same through the page's repeat and the controller: a tap on a paused cue paints nothing but
// the cue's own frames, whether a standby waits there or the core seeks from the keyframe.
struct PausedTapCase {
    const char* name;
    int pausedFrame;  // where the video is paused when the cue is tapped
    int cueFrame;
};

class TapOnAPausedCue : public ::testing::TestWithParam<PausedTapCase> {};

TEST_P(TapOnAPausedCue, PaintsOnlyTheCuesOwnFrames) {
    const PausedTapCase c = GetParam();
    std::unique_ptr<QWidget> view;
    int key = 0;
    VideoPlayerUtils::initializedListener(&key, [&](bool, std::unique_ptr<QWidget> shown) { view = std::move(shown); });
    finish(VideoPlayerUtils::playVideo(gMedia->gop240()), 15000);
    ASSERT_TRUE(VideoPlayerUtils::isInitialized());
    const auto* textureView = dynamic_cast<toolkit::TextureView*>(view.get());
    ASSERT_NE(textureView, nullptr);
    const std::shared_ptr<tessa::Texture> texture =
        tessa::TextureRegistry::instance().texture(textureView->textureId());
    ASSERT_NE(texture, nullptr);
    gOpened.push_back(textureView->textureId());
    texture->setDisplaySize(kShown);
    FrameLog shown;
    QObject::connect(
        texture.get(), &tessa::Texture::published, texture.get(), [&](const QImage& frame) { shown.note(frame); },
        Qt::DirectConnection);

    // A cue of a second; each play waits 1.3 s.
    const app::Subtitle cue(1, frameStart(c.cueFrame), frameStart(c.cueFrame + kFps), QStringLiteral("cue"));
    app::CueRepeat repeat;
    if (c.pausedFrame == c.cueFrame) {
        // The cue's own repeat has run out: paused after its third play, a standby at its start.
        repeat.play(cue);
        ASSERT_TRUE(runUntil([&] { return repeat.playsDone() == 3 && !repeat.cue(); }, 20000));
        ASSERT_TRUE(runUntil([&] { return figures(textureView->textureId()).readyStandbys >= 1; }, 15000));
    } else {
        // Paused first, then sought: exactly one frame is painted, that of the target.
        finish(VideoPlayerUtils::pauseVideo());
        finish(VideoPlayerUtils::seekTo(frameStart(c.pausedFrame)));
        ASSERT_TRUE(runUntil([&] { return frameNumber(texture->currentFrame()) == c.pausedFrame; }, 5000));
    }
    ASSERT_TRUE(runUntil([] { return VideoPlayerUtils::state() == app::VideoPlayerState::paused; }, 5000));
    ASSERT_TRUE(onScreenNoted(shown, *texture));

    const std::size_t from = shown.size();
    repeat.play(cue);
    ASSERT_TRUE(runUntil([&] { return shown.size() >= from + 6; }, 10000)) << framesFrom(shown, from);
    EXPECT_EQ(VideoPlayerUtils::state(), app::VideoPlayerState::playing);
    expectOnlyTheCuesOwnFrames(shown, from, c.cueFrame, c.pausedFrame == c.cueFrame ? kPauseTail : 0);

    repeat.stop();
    QObject::disconnect(texture.get(), nullptr, texture.get(), nullptr);
    VideoPlayerUtils::removeInitializedListener(&key);
    VideoPlayerUtils::dispose();
    view.reset();
    expectNoCoresLeft();
}

INSTANTIATE_TEST_SUITE_P(Cues, TapOnAPausedCue,
                         ::testing::Values(PausedTapCase{"afterItsOwnRepeat", 220, 220},
                                           PausedTapCase{"pausedElsewhere", 40, 220}),
                         [](const auto& info) { return std::string(info.param.name); });

// Stopping at a position ------------------------------------------------------------------------

// What a test does to the player, one step at a time.
struct Step {
    enum Kind { kSeek, kStopAt, kClearStop, kPlay, kSpeed };
    Kind kind;
    int frame = 0;                       // where to seek or stop: the start of this frame
    std::chrono::microseconds shift{0};  // added to the stop: a stop between two frame starts
    double speed = 1;
};

Step seekTo(int frame) {
    return {Step::kSeek, frame};
}
Step stopAt(int frame, std::chrono::microseconds shift = {}) {
    return {Step::kStopAt, frame, shift};
}
Step clearStop() {
    return {Step::kClearStop};
}
Step play() {
    return {Step::kPlay};
}
Step speed(double speed) {
    return {Step::kSpeed, 0, {}, speed};
}

void take(Player& player, const Step& step) {
    switch (step.kind) {
        case Step::kSeek:
            seek(player, frameStart(step.frame));
            return;
        case Step::kStopAt:
            EXPECT_FALSE(finish(player.engine->stopAt(frameStart(step.frame) + step.shift))->error);
            return;
        case Step::kClearStop:
            EXPECT_FALSE(finish(player.engine->stopAt(std::nullopt))->error);
            return;
        case Step::kPlay:
            EXPECT_FALSE(finish(player.engine->play())->error);
            return;
        case Step::kSpeed:
            EXPECT_FALSE(finish(player.engine->setSpeed(step.speed))->error);
            return;
    }
}

struct StopCase {
    const char* name;
    std::vector<Step> steps;
    std::optional<std::chrono::microseconds> pausesAt;  // none: it plays on
    int playsPast;                                      // a frame it plays on past, when it does
};

// Playback paused at `stop`, on the frame there, having shown nothing past it since `from`; and the
// stop is gone once reached: played through again from before it, playback goes on past it.
void expectPausedAtTheStop(Player& player, std::size_t from, qint64 stop) {
    ASSERT_TRUE(runUntil([&] { return !player.engine->value().isPlaying; }, 10000));
    // The first frame at or past the stop.
    int stopFrame = int(double(stop) / kFrameUs);
    if (frameStart(stopFrame).count() < stop) ++stopFrame;
    EXPECT_TRUE(runUntil([&] { return player.onScreen() >= stopFrame; }, 5000)) << player.onScreen();
    testing_support::drainEvents();
    EXPECT_NEAR(double(player.position()), double(stop), kOneFrame);
    EXPECT_LE(player.onScreen(), stopFrame + 1);
    for (std::size_t i = from; i < player.shown.size(); ++i) EXPECT_LE(player.shown[i], stopFrame + 1) << "frame " << i;
    EXPECT_FALSE(player.engine->value().isPlaying);
    seek(player, frameStart(stopFrame - 12));
    finish(player.engine->play());
    EXPECT_TRUE(runUntil([&] { return player.onScreen() > stopFrame + 12; }, 10000)) << player.onScreen();
    EXPECT_TRUE(player.engine->value().isPlaying);
}

class StopAt : public ::testing::TestWithParam<StopCase> {};

TEST_P(StopAt, PausesOnceWherePlaybackReachesTheStop) {
    const StopCase& c = GetParam();
    {
        Player player(gMedia->gop48());
        for (const Step& step : c.steps) take(player, step);
        const std::size_t from = player.shown.size();
        if (c.pausesAt) {
            expectPausedAtTheStop(player, from, c.pausesAt->count());
        } else {
            EXPECT_TRUE(runUntil([&] { return player.onScreen() > c.playsPast; }, 10000)) << player.onScreen();
            EXPECT_TRUE(player.engine->value().isPlaying);
        }
    }
    expectNoCoresLeft();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StopAt,
    ::testing::Values(
        StopCase{"aheadWhilePlaying", {seekTo(24), play(), stopAt(60)}, frameStart(60), 0},
        StopCase{"setWhilePaused", {seekTo(24), stopAt(48), play()}, frameStart(48), 0},
        StopCase{"betweenTwoFrames", {seekTo(24), stopAt(48, 20ms), play()}, frameStart(48) + 20ms, 0},
        StopCase{"onAKeyframe", {seekTo(10), stopAt(48), play()}, frameStart(48), 0},
        StopCase{"atHalfTheSpeed", {seekTo(24), speed(0.5), stopAt(40), play()}, frameStart(40), 0},
        StopCase{"atFourTimesTheSpeed", {seekTo(24), speed(4), stopAt(120), play()}, frameStart(120), 0},
        StopCase{"clearedNeverPauses", {seekTo(24), stopAt(48), clearStop(), play()}, std::nullopt, 72},
        StopCase{"replacedByALaterOne", {seekTo(24), stopAt(48), stopAt(84), play()}, frameStart(84), 0},
        StopCase{"replacedByAnEarlierOne", {seekTo(24), stopAt(84), stopAt(48), play()}, frameStart(48), 0},
        StopCase{"behindThePositionDoesNothing", {seekTo(60), stopAt(48), play()}, std::nullopt, 96},
        StopCase{"aSeekPastItDoesNotTriggerIt", {seekTo(24), stopAt(48), play(), seekTo(72)}, std::nullopt, 100},
        StopCase{"aSeekPastItKeepsIt", {seekTo(24), stopAt(48), play(), seekTo(72), seekTo(12)}, frameStart(48), 0}),
    [](const auto& info) { return std::string(info.param.name); });

// A stop at or past the end: the end pauses, as it always does.
TEST(Stop, AtOrPastTheEndTheEndPausesInItsPlace) {
    {
        Player player(gMedia->gop48());
        const auto duration = player.engine->value().duration;
        for (const auto stop : {duration, duration + 1s}) {
            seek(player, frameStart(kFrames - 24));
            finish(player.engine->stopAt(stop));
            finish(player.engine->play());
            ASSERT_TRUE(runUntil([&] { return !player.engine->value().isPlaying; }, 10000));
            EXPECT_EQ(player.engine->value().position, duration);
            EXPECT_TRUE(runUntil([&] { return player.onScreen() >= kFrames - 2; }, 5000)) << player.onScreen();
        }
        // Played again from the start, nothing stops it short of the end.
        finish(player.engine->play());
        EXPECT_TRUE(runUntil([&] { return player.onScreen() > 24; }, 10000)) << player.onScreen();
        EXPECT_TRUE(player.engine->value().isPlaying);
    }
    expectNoCoresLeft();
}

// A stop belongs to the video, not to a core: it holds across a repeat answered by the standby.
TEST(Stop, HoldsAcrossARepeatFromTheStandby) {
    {
        Player player(gMedia->gop240());
        const int cueFrame = 100, endFrame = 130;
        seek(player, frameStart(cueFrame));
        ASSERT_TRUE(standbyReady(player.textureId));
        const qint64 swaps = player.figures().swaps;
        finish(player.engine->stopAt(frameStart(endFrame)));
        EXPECT_EQ(seek(player, frameStart(cueFrame)).frame, cueFrame);
        EXPECT_EQ(player.figures().swaps, swaps + 1);
        finish(player.engine->play());
        ASSERT_TRUE(runUntil([&] { return !player.engine->value().isPlaying; }, 10000));
        EXPECT_NEAR(double(player.position()), double(frameStart(endFrame).count()), kOneFrame);
        EXPECT_TRUE(runUntil([&] { return player.onScreen() >= endFrame; }, 5000)) << player.onScreen();
        EXPECT_LE(player.onScreen(), endFrame + 1);
    }
    expectNoCoresLeft();
}

// Speed --------------------------------------------------------------------------------------------

bool speedsReported(const Player& player, double speed) {
    return runUntil(
        [&player, speed] { return player.figures().activeSpeed == speed && player.figures().standbySpeed == speed; },
        10000);
}

struct SpeedCase {
    const char* name;
    double asked;
    double plays;  // what mpv plays at; 0 when the speed is refused
};

class Speed : public ::testing::TestWithParam<SpeedCase> {};

// Set before the standby exists: the standby made later plays at it too.
TEST_P(Speed, BothCoresPlayAtTheSpeedAsked) {
    const SpeedCase& c = GetParam();
    {
        Player player(gMedia->gop48());
        const auto outcome = finish(player.engine->setSpeed(c.asked));
        ASSERT_TRUE(outcome->done);
        EXPECT_EQ(bool(outcome->error), c.plays == 0);
        EXPECT_TRUE(player.engine->value().isInitialized);
        if (c.plays > 0) {
            seek(player, frameStart(100));
            ASSERT_TRUE(standbyReady(player.textureId));
            EXPECT_TRUE(speedsReported(player, c.plays))
                << player.figures().activeSpeed << " " << player.figures().standbySpeed;
        }
    }
    expectNoCoresLeft();
}

INSTANTIATE_TEST_SUITE_P(Speeds, Speed,
                         ::testing::Values(SpeedCase{"half", 0.5, 0.5}, SpeedCase{"faster", 1.5, 1.5},
                                           SpeedCase{"tooFast", 10, 4}, SpeedCase{"tooSlow", 0.1, 0.25},
                                           SpeedCase{"notANumber", std::numeric_limits<double>::quiet_NaN(), 0},
                                           SpeedCase{"infinite", std::numeric_limits<double>::infinity(), 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// A speed change while the standby waits leaves it on the cue's first frame; the repeat it
// answers plays the cue at that speed, its frames in order, and the stop ends it.
TEST(SpeedWhileTheStandbyWaits, TheRepeatStillLandsOnTheCuesFirstFrame) {
    {
        Player player(gMedia->gop240());
        const int cueFrame = 150, endFrame = 174;
        seek(player, frameStart(cueFrame));
        ASSERT_TRUE(standbyReady(player.textureId));
        const qint64 swaps = player.figures().swaps;
        EXPECT_FALSE(finish(player.engine->setSpeed(0.75))->error);
        ASSERT_TRUE(speedsReported(player, 0.75));
        testing_support::drainEvents();
        EXPECT_EQ(player.figures().readyStandbys, 1);
        finish(player.engine->stopAt(frameStart(endFrame)));
        const Landing landing = seek(player, frameStart(cueFrame));
        EXPECT_EQ(player.figures().swaps, swaps + 1);
        EXPECT_EQ(landing.frame, cueFrame);
        EXPECT_NEAR(double(landing.position), double(frameStart(cueFrame).count()), kOneFrame);
        const std::size_t from = player.shown.size();
        finish(player.engine->play());
        ASSERT_TRUE(runUntil([&] { return !player.engine->value().isPlaying; }, 15000));
        EXPECT_NEAR(double(player.position()), double(frameStart(endFrame).count()), kOneFrame);
        // The cue's frames in order, from its first to the stop.
        int previous = cueFrame;
        for (std::size_t i = from; i < player.shown.size(); ++i) {
            EXPECT_GE(player.shown[i], previous) << "frame " << i;
            EXPECT_LE(player.shown[i], endFrame + 1) << "frame " << i;
            previous = std::max(previous, player.shown[i]);
        }
        // After the swap, both cores still play at that speed.
        EXPECT_TRUE(speedsReported(player, 0.75));
    }
    expectNoCoresLeft();
}

}  // namespace
