// Stop at every cue, on the real page and engine: with 逐句暂停 on, each press of Space plays on
// to the stop after the next cue (its end and 300 ms, never past the start of the cue after it).
// At each stop, once the picture holds still: the frame painted against the first frame at or
// after the stop, the position the engine reports and the audio's position (mpv's audio-pts).
// Side by side, in the same run, the same plays paused by Space as soon as the engine's position
// reports reach the stop: what the stop would be without the engine's own.
#include <tessa/channels/video_engine.h>
#include <tessa/engine/unawaited.h>

#include <cstdio>

#include "bench_common.h"
#include "page_rig.h"
#include "player/video_player_utils.h"
#include "study/cue_stops.h"
#include "study_modes.h"
#include "widget/video_player_page.h"

namespace study_modes {

namespace {

namespace contract = tessa::channels::video_engine;
using app::Subtitle;
using std::chrono::microseconds;
using std::chrono::milliseconds;

// Lengths and the gaps after them (ms): a gap under 300 ms caps the stop at the next cue's start.
constexpr int kCues = 20;
constexpr int kLengthMs[kCues] = {1130, 740, 1610, 920, 2050, 680,  1370, 1880, 1010, 830,
                                  1490, 760, 1720, 950, 1260, 1940, 870,  1150, 1560, 1030};
constexpr int kGapMs[kCues] = {110, 620, 240, 1040, 170, 450, 90,  800, 260, 1330,
                               140, 520, 200, 700,  60,  950, 230, 380, 150, 0};
constexpr milliseconds kFirstStart{1234};
constexpr milliseconds kPlayFrom{500};
// The picture holds still once no paint came for this long (at least two frame intervals).
constexpr int kStillMs = 250;
constexpr int kKeyframeSeconds = 2;

std::vector<Subtitle> makeCues() {
    std::vector<Subtitle> cues;
    milliseconds start = kFirstStart;
    for (int i = 0; i < kCues; ++i) {
        const milliseconds end = start + milliseconds(kLengthMs[i]);
        cues.emplace_back(i + 1, start, end, QStringLiteral("cue %1").arg(i + 1));
        start = end + milliseconds(kGapMs[i]);
    }
    return cues;
}

// The first frame at or after `at`: the engine holds on the first frame whose position (mpv's
// time in whole microseconds) reaches the stop.
int firstFrameAtOrAfter(qint64 at, double fps) {
    int frame = std::max(0, int(std::floor(double(at) * fps / 1e6)) - 1);
    while (std::llround(frame * 1e6 / fps) < at) ++frame;
    return frame;
}

struct Stop {
    qint64 at = 0;      // the stop point, microseconds
    qint64 asked = -1;  // the stop the page asked the engine for; -1 when none
    int frame = 0;      // the first frame at or after the stop point
    bool paused = false;
    int held = -1;          // the frame painted once the picture held still
    qint64 position = 0;    // the engine's position then, microseconds
    double audioPts = NAN;  // the audio's position then, seconds
    int furthest = -1;      // the furthest frame painted during the play
};

enum class Pauser { engineStop, positionReports };

// Plays from before the first cue to each stop in turn, as Space does.
std::vector<Stop> playThrough(PageRig& rig, const std::vector<Subtitle>& cues, double fps, Pauser pauser) {
    auto* page = rig.page();
    app::StudySettings settings;
    settings.stopAtEveryCue = pauser == Pauser::engineStop;
    page->session().applySettings(settings);
    PageRig::finish(app::VideoPlayerUtils::seekTo(kPlayFrom), 10000);
    rig.waitUntilStill(kStillMs, 5000);

    std::vector<Stop> stops;
    for (std::size_t i = 0; i < cues.size(); ++i) {
        Stop stop;
        stop.at = app::stopAfterCue(cues, i, microseconds(0)).count();
        stop.frame = firstFrameAtOrAfter(stop.at, fps);
        const int pauses = rig.pausesSeen();
        const std::size_t firstCall = rig.calls().size(), firstPaint = rig.paints().size();
        tessa::unawaited(app::VideoPlayerUtils::playerHandle(app::VideoPlayerUtils::url()));  // as Space
        if (pauser == Pauser::positionReports) {
            bench::waitUntil([&] { return rig.value().playing && rig.value().position >= stop.at; }, 15000);
            tessa::unawaited(app::VideoPlayerUtils::playerHandle(app::VideoPlayerUtils::url()));  // as Space
        }
        stop.paused = bench::waitUntil([&] { return rig.pausesSeen() > pauses; }, 15000);
        rig.waitUntilStill(kStillMs, 5000);
        for (std::size_t c = firstCall; c < rig.calls().size(); ++c) {
            const EngineCall& call = rig.calls()[c];
            if (call.method == contract::StopAt::name)
                stop.asked = call.arguments.value(contract::key::kPosition).toLongLong();
        }
        for (std::size_t p = firstPaint; p < rig.paints().size(); ++p)
            stop.furthest = std::max(stop.furthest, rig.paints()[p].frame);
        stop.held = rig.lastFrame();
        stop.position = rig.value().position;
        stop.audioPts = rig.figures().audioAtPause;
        stops.push_back(stop);
    }
    return stops;
}

struct Summary {
    std::vector<double> frameOff, positionMs, audioMs, audioToHeldMs;
    int withinOneFrame = 0, exact = 0, notPaused = 0, pastTheStopFrame = 0, soundWithin20Ms = 0;
};

Summary summarise(const std::vector<Stop>& stops, double fps) {
    Summary s;
    for (const Stop& stop : stops) {
        if (!stop.paused) {
            ++s.notPaused;
            continue;
        }
        const int off = stop.held - stop.frame;
        s.frameOff.push_back(off);
        s.withinOneFrame += std::abs(off) <= 1;
        s.exact += off == 0;
        s.pastTheStopFrame += stop.furthest > stop.frame + 1;
        s.positionMs.push_back(double(stop.position - stop.at) / 1000);
        if (std::isnan(stop.audioPts)) continue;
        s.audioMs.push_back((stop.audioPts * 1e6 - double(stop.at)) / 1000);
        s.soundWithin20Ms += std::abs(s.audioMs.back()) <= 20;
        s.audioToHeldMs.push_back((stop.audioPts - stop.held / fps) * 1000);
    }
    return s;
}

void printSummary(const char* who, const Summary& s, int count, double fps) {
    std::printf("%s:\n", who);
    std::printf(
        "  frame held - stop's frame (the first frame at or after the stop point): median %+.0f, worst %+.0f "
        "frames; %d of %d within one frame, %d exact (goal: within one frame)\n",
        median(s.frameOff), worst(s.frameOff), s.withinOneFrame, count, s.exact);
    std::printf(
        "  engine's position at the pause - stop point: median %+.1f ms, worst %+.1f ms (a frame is %.1f "
        "ms: 0 to +%.1f ms is the stop's frame)\n",
        median(s.positionMs), worst(s.positionMs), 1000 / fps, 1000 / fps);
    std::printf(
        "  sound's position at the pause (audio-pts) - stop point: median %+.1f ms, worst %+.1f ms, "
        "|median| %.1f ms, %d of %zu within 20 ms (goal: within 20 ms)\n",
        median(s.audioMs), worst(s.audioMs), median(magnitudes(s.audioMs)), s.soundWithin20Ms, s.audioMs.size());
    std::printf(
        "  sound's position at the pause - time of the frame held: median %+.1f ms, worst %+.1f ms (below 0: the "
        "picture holds a frame the sound has not reached)\n",
        median(s.audioToHeldMs), worst(s.audioToHeldMs));
    std::printf(
        "  stops where a frame more than one past the stop's frame was painted: %d; plays that never "
        "paused: %d\n",
        s.pastTheStopFrame, s.notPaused);
}

}  // namespace

int stopAtEveryCue(PageRig& rig, double fps) {
    const std::vector<Subtitle> cues = makeCues();
    auto* page = rig.page();
    page->session().setCues(cues);

    const std::vector<Stop> engine = playThrough(rig, cues, fps, Pauser::engineStop);
    const std::vector<Stop> reports = playThrough(rig, cues, fps, Pauser::positionReports);

    const int keyframeFrames = int(std::lround(kKeyframeSeconds * fps));
    int capped = 0, askedRight = 0;
    std::printf(
        "== stop at every cue: %d cues, Space plays on from stop to stop (1080p, %.0f fps, keyframes %d s "
        "apart, with sound)\n",
        kCues, fps, kKeyframeSeconds);
    std::printf(
        "columns: the stop point and why it is there; its frame (the first at or after it) and that frame's "
        "distance from the keyframe before it; then for the engine's stop and for a pause from the "
        "position reports: the frame held still, frames past the stop's frame, the engine's position and "
        "the sound's position at the pause, each minus the stop point\n");
    std::printf(
        "cue  start-end (s)    stop (s)  why             frame (key+) | engine stop: held  off  position "
        "ms  sound ms | from reports: held  off  position ms  sound ms\n");
    for (int i = 0; i < kCues; ++i) {
        const Stop& e = engine[i];
        const Stop& r = reports[i];
        const bool cappedHere = e.at < (cues[i].endTime + milliseconds(300)).count();
        capped += cappedHere;
        askedRight += e.asked == e.at;
        std::printf(
            "%3d  %6.3f-%6.3f  %8.3f  %-14s  %5d (+%2d) |              %4d  %+3d  %+11.1f  %+8.1f |"
            "                %4d  %+3d  %+11.1f  %+8.1f\n",
            i + 1, cues[i].startTime.count() / 1e6, cues[i].endTime.count() / 1e6, e.at / 1e6,
            cappedHere ? "next cue start" : "end + 300 ms", e.frame, e.frame % keyframeFrames, e.held, e.held - e.frame,
            (e.position - e.at) / 1000.0, (e.audioPts * 1e6 - e.at) / 1000, r.held, r.held - r.frame,
            (r.position - r.at) / 1000.0, (r.audioPts * 1e6 - r.at) / 1000);
    }
    std::printf(
        "stop points the page asked the engine for that are its own (cue end + 300 ms, never past the next "
        "cue's start): %d of %d (%d capped by the next cue's start)\n",
        askedRight, kCues, capped);
    printSummary("engine stop (逐句暂停 on)", summarise(engine, fps), kCues, fps);
    printSummary("side by side: paused by Space as soon as the engine's position reports reach the stop",
                 summarise(reports, fps), kCues, fps);
    return 0;
}

}  // namespace study_modes
