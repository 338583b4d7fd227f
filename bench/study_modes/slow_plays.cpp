// Slow plays, on the real page and engine: a 10-s cue tapped with one play per tap at half speed
// (speedPercent 50) and, side by side in the same run, at normal speed. At each paint through the
// play: mpv's A/V difference (avsync); and the wall time from the cue's first frame painted to
// its last.
#include <tessa/channels/video_engine.h>
#include <tessa/engine/unawaited.h>

#include <QStringList>
#include <cstdio>
#include <set>

#include "bench_common.h"
#include "page_rig.h"
#include "study_modes.h"
#include "widget/video_player_page.h"

namespace study_modes {

namespace {

namespace contract = tessa::channels::video_engine;
using app::Subtitle;
using std::chrono::microseconds;

constexpr int kStartFrame = 1275;  // 42.5 s: between two keyframes
constexpr int kCueSeconds = 10;
// A play starts with a seek: mpv lines the sound up with the picture again in its first frames.
constexpr int kSettleMs = 500;

struct Play {
    int speedPercent = 100;
    bool paused = false;
    double firstFrameAt = -1, lastFrameAt = -1;  // the cue's first and last frame painted
    int lastFrame = -1;                          // the frame painted at lastFrameAt
    double secondInAt = -1;                      // the first paint a second or more into the cue
    int secondInFrame = -1;                      // and its frame
    std::vector<double> avsyncMs;                // mpv's A/V difference at each paint
    std::vector<double> settledAvsyncMs;         // the same, from kSettleMs after the first frame on
    int unknownAvsync = 0;                       // paints before mpv had a difference to report
    int framesShown = 0;
    QStringList speedsAsked;
};

const EngineCall* firstCall(const PageRig& rig, std::size_t from, QLatin1StringView method) {
    for (std::size_t c = from; c < rig.calls().size(); ++c)
        if (rig.calls()[c].method == method) return &rig.calls()[c];
    return nullptr;
}

Play tap(PageRig& rig, const Subtitle& cue, int speedPercent, double fps) {
    auto* page = rig.page();
    app::StudySettings settings;
    settings.playsPerTap = 1;
    settings.speedPercent = speedPercent;
    page->session().applySettings(settings);

    Play play;
    play.speedPercent = speedPercent;
    const std::size_t calls = rig.calls().size(), paints = rig.paints().size();
    page->session().tap(cue);
    const double playMs = kCueSeconds * 1000.0 * 100 / speedPercent;
    play.paused = bench::waitUntil(
        [&] {
            const EngineCall* pause = firstCall(rig, calls, contract::Pause::name);
            return pause && pause->repliedAt >= 0;
        },
        int(playMs) + 20000);
    rig.waitUntilStill(250, 5000);
    for (std::size_t c = calls; c < rig.calls().size(); ++c)
        if (rig.calls()[c].method == contract::SetSpeed::name)
            play.speedsAsked << rig.calls()[c].arguments.value(contract::key::kSpeed).toString();
    const EngineCall* pause = firstCall(rig, calls, contract::Pause::name);
    if (!play.paused || !pause) return play;

    const int endFrame = kStartFrame + int(std::lround(kCueSeconds * fps)) - 1;
    std::set<int> shown;
    const bool detail = qEnvironmentVariableIsSet("STUDY_MODES_DETAIL");
    for (std::size_t p = paints; p < rig.paints().size(); ++p) {
        const Paint& paint = rig.paints()[p];
        if (detail)
            std::printf("detail %.1f ms frame %d avsync %.4f\n", paint.at - pause->at, paint.frame, paint.avsync);
        if (play.firstFrameAt < 0) {
            if (paint.frame != kStartFrame && paint.frame != kStartFrame + 1) continue;
            play.firstFrameAt = paint.at;
        }
        // Through the whole play: from the cue's first frame to the repeat's pause.
        if (paint.at > pause->at) break;
        if (paint.frame >= endFrame && play.lastFrameAt < 0) {
            play.lastFrameAt = paint.at;
            play.lastFrame = paint.frame;
        }
        if (paint.frame >= kStartFrame + fps && play.secondInAt < 0) {
            play.secondInAt = paint.at;
            play.secondInFrame = paint.frame;
        }
        if (paint.frame >= kStartFrame && paint.frame <= endFrame) shown.insert(paint.frame);
        if (std::isnan(paint.avsync)) {
            ++play.unknownAvsync;
            continue;
        }
        play.avsyncMs.push_back(paint.avsync * 1000);
        if (paint.at >= play.firstFrameAt + kSettleMs) play.settledAvsyncMs.push_back(paint.avsync * 1000);
    }
    play.framesShown = int(shown.size());
    return play;
}

void print(const Play& play, double fps) {
    const double speed = play.speedPercent / 100.0;
    const int cueFrames = int(std::lround(kCueSeconds * fps));
    std::printf("speed %d%% (setSpeed asked: %s)%s\n", play.speedPercent,
                play.speedsAsked.isEmpty() ? "none" : qPrintable(play.speedsAsked.join(", ")),
                play.paused ? "" : " -- the repeat never paused");
    const bool ends = play.firstFrameAt >= 0 && play.lastFrameAt >= 0;
    std::printf(
        "  wall time from the cue's first frame painted to its last: %.2f s (goal: %.2f s, %d frame "
        "intervals at %.2fx); frames of the cue painted: %d of %d\n",
        ends ? (play.lastFrameAt - play.firstFrameAt) / 1000 : -1.0, (cueFrames - 1) / fps / speed, cueFrames - 1,
        speed, play.framesShown, cueFrames);
    // Past the first second, where a play that starts with a seek may skip frames to meet the sound.
    const double wall = play.secondInAt >= 0 && ends ? (play.lastFrameAt - play.secondInAt) / 1000 : -1;
    const double video = (play.lastFrame - play.secondInFrame) / fps;
    std::printf(
        "  from a second into the cue to its last frame: %.2f s of wall time for %.2f s of video, a speed "
        "of %.3fx (goal: %.3fx)\n",
        wall, video, wall > 0 ? video / wall : 0.0, speed);
    std::printf(
        "  A/V difference (mpv's avsync) at each paint through the play: |median| %.1f ms, worst %+.1f ms, "
        "n=%zu, %d paints without one; from %d ms after the first frame on: |median| %.1f ms, worst %+.1f "
        "ms (goal: under 40 ms)\n",
        median(magnitudes(play.avsyncMs)), worst(play.avsyncMs), play.avsyncMs.size(), play.unknownAvsync, kSettleMs,
        median(magnitudes(play.settledAvsyncMs)), worst(play.settledAvsyncMs));
}

}  // namespace

int slowPlays(PageRig& rig, double fps) {
    const microseconds start(qint64(std::ceil(kStartFrame * 1e6 / fps)));
    const Subtitle cue(1, start, start + std::chrono::seconds(kCueSeconds), QStringLiteral("a long cue"));
    auto* page = rig.page();
    page->session().setCues({cue});

    std::printf(
        "== slow plays: a %d-s cue (frames %d-%d) tapped with one play per tap, at normal speed and at "
        "half speed side by side (1080p, %.0f fps, with sound)\n",
        kCueSeconds, kStartFrame, kStartFrame + int(std::lround(kCueSeconds * fps)) - 1, fps);
    print(tap(rig, cue, 100, fps), fps);
    print(tap(rig, cue, 50, fps), fps);
    return 0;
}

}  // namespace study_modes
