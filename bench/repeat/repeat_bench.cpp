// Repeats of a cue: the engine (App's client and the libmpv plug-in with its standby cores) side
// by side with libmpv alone, on the same file and the same cues, each measurement in a process of
// its own. Each frame carries its number in a band of white boxes, so the frame painted can be read.
// Usage: repeat_bench MODE FILE FPS GAP_SECONDS
//   floor-taps|engine-taps random|late   15 taps on cues at random places, or late in a keyframe gap
//   floor-study|engine-study             20 consecutive cues, each tapped in turn (Right)
//   engine-plain                         plain playback of the study's spans: no seek, no standby
#include <dlfcn.h>
#include <tessa/engine/plugin_registry.h>
#include <tessa/engine/texture.h>
#include <tessa/engine/unawaited.h>
#include <toolkit/texture_view.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QWidget>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <optional>
#include <random>
#include <set>

#include "bench_common.h"
#include "floor_player.h"
#include "platform/video_engine.h"
#include "video_engine_core.h"
#include "video_engine_plugin.h"

using namespace std::chrono_literals;

namespace {

constexpr int kTaps = 15;
constexpr int kStudyCues = 20;
constexpr int kPlays = 3;
constexpr int kCueMs = 1000;
constexpr int kWaitMs = kCueMs + 300;  // the repeat's wait, counted from each seek request
constexpr int kSettleMs = 1000;        // after the final pause: what the repeat still costs in the background
constexpr int kStudyPitchMs = 1500;    // consecutive cues start this far apart
constexpr double kVideoSeconds = 44;

QElapsedTimer clock_;
double now() {
    return clock_.nsecsElapsed() / 1e6;
}

int frameNumber(const QImage& image) {
    return testing_support::readFrameNumber(image, bench::kFrameNumberBand);
}

struct Paint {
    double at;
    int frame;
};
std::vector<Paint> paints;

// Where the tapped cues start, in frames. Random: anywhere with room for the cue. Late: 7.5 to
// 8.5 s after a keyframe at a 10-s gap (the same share of any gap), so the cue ends before the
// next keyframe and its start needs the longest decode.
std::vector<int> tapCues(const QByteArray& placement, double fps, double gap) {
    std::mt19937 random(42);
    std::vector<int> frames;
    const int keyframes = int((kVideoSeconds - 1) / gap);
    for (int i = 0; i < kTaps; ++i) {
        double at;
        if (placement == "late") {
            const double keyframe = gap * double(i % keyframes);
            at = keyframe + gap * std::uniform_real_distribution<double>(0.75, 0.85)(random);
        } else {
            at = std::uniform_real_distribution<double>(0.5, kVideoSeconds - 2)(random);
        }
        frames.push_back(int(std::lround(at * fps)));
    }
    return frames;
}

// Consecutive cues, as a lesson's: from 5 s on, one every 1.5 s.
std::vector<int> studyCues(double fps) {
    std::vector<int> frames;
    for (int i = 0; i < kStudyCues; ++i) frames.push_back(int(std::lround((5.0 + i * kStudyPitchMs / 1000.0) * fps)));
    return frames;
}

// Notes each paint of the engine's video view, with the frame the texture held.
class PaintLog : public QObject {
public:
    void watch(toolkit::TextureView* view) {
        _view = view;
        _texture = tessa::TextureRegistry::instance().texture(view->textureId());
        view->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == _view && event->type() == QEvent::Paint && _texture)
            paints.push_back({now(), frameNumber(_texture->currentFrame())});
        return false;
    }

private:
    QWidget* _view = nullptr;
    std::shared_ptr<tessa::Texture> _texture;
};

// What one player offers the measurement. `prepare` tells the engine where seeks will come, as
// the page's repeat does with its first play; libmpv alone has nothing of the kind.
struct Driver {
    std::function<void(std::chrono::microseconds)> seek;
    std::function<void(std::chrono::microseconds)> prepare;
    std::function<void(bool)> setPause;
};

struct Figures {
    std::vector<double> firstFrame[kPlays];  // seek request to the first paint of the cue's start
    std::vector<double> shown[kPlays];       // share of the cue's frames painted before the next seek
    int exact[kPlays] = {};                  // plays whose first paint near the start was the start frame
    int plays = 0;                           // cues played
    double cpu = 0;                          // CPU seconds of all of it
};

std::chrono::microseconds frameStart(int frame, double fps) {
    return std::chrono::microseconds(qint64(std::ceil(frame * 1e6 / fps)));
}

// Three plays of each cue, as the page's repeat does them, then a pause; the next cue is told
// with the first play.
Figures repeatEachCue(const Driver& player, double fps, const std::vector<int>& cues, const std::vector<int>& next) {
    Figures figures;
    const int cueFrames = int(std::lround(kCueMs * fps / 1000));
    const double cpu0 = bench::processCpuSeconds();
    for (std::size_t i = 0; i < cues.size(); ++i) {
        const int startFrame = cues[i];
        const auto start = frameStart(startFrame, fps);
        // A tap resumes the video, then seeks.
        player.setPause(false);
        double requests[kPlays + 1];
        for (int play = 0; play < kPlays; ++play) {
            requests[play] = now();
            player.seek(start);
            if (play == 0) {
                player.prepare(start);
                player.prepare(frameStart(next[i], fps));
            }
            bench::waitFor(int(std::lround(requests[play] + kWaitMs - now())));
        }
        requests[kPlays] = now();
        player.setPause(true);
        bench::waitFor(kSettleMs);
        ++figures.plays;
        for (int play = 0; play < kPlays; ++play) {
            double first = -1;
            int firstFrame = -1;
            std::set<int> cueShown;
            for (const Paint& p : paints) {
                if (p.at < requests[play] || p.at >= requests[play + 1]) continue;
                if (first < 0 && std::abs(p.frame - startFrame) <= 3) {
                    first = p.at - requests[play];
                    firstFrame = p.frame;
                }
                if (first >= 0 && p.frame >= startFrame && p.frame < startFrame + cueFrames) cueShown.insert(p.frame);
            }
            if (first >= 0) figures.firstFrame[play].push_back(first);
            figures.exact[play] += firstFrame == startFrame;
            figures.shown[play].push_back(100.0 * double(cueShown.size()) / cueFrames);
        }
        paints.clear();
    }
    figures.cpu = bench::processCpuSeconds() - cpu0;
    return figures;
}

double percentile(std::vector<double> v, double p) {
    if (v.empty()) return -1;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, std::size_t(p * double(v.size())))];
}

void print(const char* who, const Figures& f) {
    for (int play = 0; play < kPlays; ++play)
        std::printf(
            "%s play%d first_frame median_ms=%.1f p90_ms=%.1f max_ms=%.1f n=%zu of %d exact=%d "
            "shown_pct median=%.1f min=%.1f\n",
            who, play + 1, percentile(f.firstFrame[play], 0.5), percentile(f.firstFrame[play], 0.9),
            percentile(f.firstFrame[play], 1), f.firstFrame[play].size(), f.plays, f.exact[play],
            percentile(f.shown[play], 0.5), percentile(f.shown[play], 0));
    std::printf("%s total cpu_s=%.3f peak_rss_mb=%.1f\n", who, f.cpu, bench::peakRssKb() / 1024.0);
}

QCoro::Task<> markDone(QCoro::Task<> task, bool* done) {
    co_await std::move(task);
    *done = true;
}

// The figures of the engine instance that paints into `textureId`.
host::VideoEngineFigures engineFigures(qint64 textureId) {
    host::VideoEngineFigures result;
    const QByteArray path =
        QDir(QCoreApplication::applicationDirPath()).filePath(host::kVideoEngineLibrary).toLocal8Bit();
    if (void* library = dlopen(path.constData(), RTLD_NOW | RTLD_NOLOAD)) {
        if (auto read = reinterpret_cast<host::ReadVideoEngineFigures>(dlsym(library, host::kReadVideoEngineFigures)))
            read(textureId, &result);
        dlclose(library);
    }
    return result;
}

}  // namespace

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    if (argc < 5) return 2;
    const QByteArray mode = argv[1];
    const QByteArray path = argv[2];
    const double fps = QByteArray(argv[3]).toDouble();
    const double gap = QByteArray(argv[4]).toDouble();
    const QByteArray placement = argc > 5 ? QByteArray(argv[5]) : QByteArray("random");
    clock_.start();

    const bool study = mode.endsWith("-study") || mode == "engine-plain";
    const std::vector<int> cues = study ? studyCues(fps) : tapCues(placement, fps, gap);
    // The cue after each: the next one of the lesson, or for a lone tap where one would start.
    std::vector<int> next;
    for (std::size_t i = 0; i < cues.size(); ++i)
        next.push_back(study && i + 1 < cues.size() ? cues[i + 1]
                                                    : cues[i] + int(std::lround(fps * kStudyPitchMs / 1000)));
    const QByteArray label = mode + (study ? QByteArray() : " " + placement);

    if (mode.startsWith("floor-")) {
        bench::FloorPlayer player;
        player.setPaintListener([](const QImage& frame) { paints.push_back({now(), frameNumber(frame)}); });
        player.show();
        player.open(path, true);
        bench::waitUntil([&] { return player.hasFrame(); }, 10000);
        player.setPause(false);
        bench::waitFor(500);
        const Driver driver{[&](std::chrono::microseconds t) { player.seek(double(t.count()) / 1e6); },
                            [](std::chrono::microseconds) {}, [&](bool pause) { player.setPause(pause); }};
        print(label.constData(), repeatEachCue(driver, fps, cues, next));
        std::fflush(stdout);
        return 0;
    }

    // The engine: the plug-in registered for a window, App's client, the view in a 600 × 338 area.
    QWidget area;
    area.resize(bench::kWidth, bench::kHeight);
    auto* registrar = new tessa::PluginRegistrar(QStringLiteral("VideoEnginePlugin"), &area);
    host::VideoEnginePlugin::registerWithRegistrar(registrar);
    area.show();
    const auto engine = app::VideoEngine::file(QString::fromLocal8Bit(path));
    bool opened = false;
    markDone(engine->initialize(), &opened);
    bench::waitUntil([&] { return opened; }, 15000);
    if (!opened) {
        std::fprintf(stderr, "the video did not open\n");
        return 1;
    }
    auto* view = new toolkit::TextureView(engine->textureId(), engine->value().aspectRatio(), &area);
    view->setGeometry(area.rect());
    view->show();
    PaintLog log;
    log.watch(view);
    tessa::unawaited(engine->play());
    bench::waitFor(500);

    if (mode == "engine-plain") {
        // Plain playback as long as the study: no seek, so no standby core either (what the engine
        // costs without it), with the same pauses and settling after each cue's span.
        const double cpu0 = bench::processCpuSeconds();
        for (std::size_t i = 0; i < cues.size(); ++i) {
            bench::waitFor(kPlays * kWaitMs);
            tessa::unawaited(engine->pause());
            bench::waitFor(kSettleMs);
            tessa::unawaited(engine->play());
        }
        std::printf("%s total cpu_s=%.3f peak_rss_mb=%.1f live_cores=%d\n", label.constData(),
                    bench::processCpuSeconds() - cpu0, bench::peakRssKb() / 1024.0,
                    engineFigures(engine->textureId()).liveCores);
    } else {
        const Driver driver{[&](std::chrono::microseconds t) { tessa::unawaited(engine->seekTo(t)); },
                            [&](std::chrono::microseconds t) { tessa::unawaited(engine->prepare(t)); },
                            [&](bool pause) { tessa::unawaited(pause ? engine->pause() : engine->play()); }};
        print(label.constData(), repeatEachCue(driver, fps, cues, next));
        const host::VideoEngineFigures f = engineFigures(engine->textureId());
        std::printf("%s swaps=%lld of %zu plays\n", label.constData(), static_cast<long long>(f.swaps),
                    kPlays * cues.size());
    }
    bool disposed = false;
    markDone(engine->dispose(), &disposed);
    bench::waitUntil([&] { return disposed; }, 5000);
    delete view;
    delete registrar;
    std::fflush(stdout);
    return 0;
}
