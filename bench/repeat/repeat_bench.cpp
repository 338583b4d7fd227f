// Repeats of a cue: the engine (App's client and the libmpv plug-in with its standby core) side by
// side with libmpv alone, on the same file and the same cues, each measurement in a process of its
// own. Each frame carries its number in a band of white boxes, so the frame painted can be read.
// Usage: repeat_bench floor-repeat|engine-repeat|engine-plain FILE FPS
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
#include <set>

#include "bench_common.h"
#include "floor_player.h"
#include "platform/video_engine.h"
#include "video_engine_core.h"
#include "video_engine_plugin.h"

using namespace std::chrono_literals;

namespace {

constexpr int kCues = 10;
constexpr int kPlays = 3;
constexpr int kCueMs = 1000;
constexpr int kWaitMs = kCueMs + 300;  // the repeat's wait, counted from each seek request
constexpr int kSettleMs = 2000;        // after the final pause: what the repeat still costs in the background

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

// The cue starts: one every 103 frames from frame 17, so that they fall at every distance from
// the keyframe before them.
int cueFrame(int i) {
    return 17 + 103 * i;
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

// What one player offers the measurement.
struct Driver {
    std::function<void(std::chrono::microseconds)> seek;
    std::function<void(bool)> setPause;
};

struct Figures {
    std::vector<double> firstFrame[kPlays];  // seek request to the first paint of the cue's start
    std::vector<double> shown[kPlays];       // share of the cue's frames painted before the next seek
    std::vector<double> cpu;                 // CPU seconds of each whole repeat
};

// Three plays of each cue, as the page's repeat does them, then a pause.
Figures repeatEachCue(const Driver& player, double fps) {
    Figures figures;
    const int cueFrames = int(std::lround(kCueMs * fps / 1000));
    for (int i = 0; i < kCues; ++i) {
        const int startFrame = cueFrame(i);
        const std::chrono::microseconds start(qint64(std::ceil(startFrame * 1e6 / fps)));
        const double cpu0 = bench::processCpuSeconds();
        // A tap resumes the video, then seeks.
        player.setPause(false);
        double requests[kPlays + 1];
        for (int play = 0; play < kPlays; ++play) {
            requests[play] = now();
            player.seek(start);
            bench::waitFor(int(std::lround(requests[play] + kWaitMs - now())));
        }
        requests[kPlays] = now();
        player.setPause(true);
        bench::waitFor(kSettleMs);
        figures.cpu.push_back(bench::processCpuSeconds() - cpu0);
        for (int play = 0; play < kPlays; ++play) {
            double first = -1;
            std::set<int> cueShown;
            for (const Paint& p : paints) {
                if (p.at < requests[play] || p.at >= requests[play + 1]) continue;
                if (first < 0 && std::abs(p.frame - startFrame) <= 1) first = p.at - requests[play];
                if (first >= 0 && p.frame >= startFrame && p.frame < startFrame + cueFrames) cueShown.insert(p.frame);
            }
            if (first >= 0) figures.firstFrame[play].push_back(first);
            figures.shown[play].push_back(100.0 * double(cueShown.size()) / cueFrames);
        }
        paints.clear();
    }
    return figures;
}

double percentile(std::vector<double> v, double p) {
    if (v.empty()) return -1;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, std::size_t(p * double(v.size())))];
}

void print(const char* who, const Figures& f) {
    for (int play = 0; play < kPlays; ++play)
        std::printf("%s play%d first_frame median_ms=%.1f p90_ms=%.1f n=%zu of %d shown_pct median=%.1f min=%.1f\n",
                    who, play + 1, percentile(f.firstFrame[play], 0.5), percentile(f.firstFrame[play], 0.9),
                    f.firstFrame[play].size(), kCues, percentile(f.shown[play], 0.5), percentile(f.shown[play], 0));
    std::printf("%s repeat cpu_s median=%.3f peak_rss_mb=%.1f\n", who, percentile(f.cpu, 0.5),
                bench::peakRssKb() / 1024.0);
}

QCoro::Task<> markDone(QCoro::Task<> task, bool* done) {
    co_await std::move(task);
    *done = true;
}

host::VideoEngineFigures engineFigures() {
    host::VideoEngineFigures result;
    const QByteArray path =
        QDir(QCoreApplication::applicationDirPath()).filePath(host::kVideoEngineLibrary).toLocal8Bit();
    if (void* library = dlopen(path.constData(), RTLD_NOW | RTLD_NOLOAD)) {
        if (auto read = reinterpret_cast<host::ReadVideoEngineFigures>(dlsym(library, host::kReadVideoEngineFigures)))
            read(&result);
        dlclose(library);
    }
    return result;
}

}  // namespace

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    if (argc < 4) return 2;
    const QByteArray mode = argv[1];
    const QByteArray path = argv[2];
    const double fps = QByteArray(argv[3]).toDouble();
    clock_.start();

    if (mode == "floor-repeat") {
        bench::FloorPlayer player;
        player.setPaintListener([](const QImage& frame) { paints.push_back({now(), frameNumber(frame)}); });
        player.show();
        player.open(path, true);
        bench::waitUntil([&] { return player.hasFrame(); }, 10000);
        player.setPause(false);
        bench::waitFor(500);
        const Driver driver{[&](std::chrono::microseconds t) { player.seek(double(t.count()) / 1e6); },
                            [&](bool pause) { player.setPause(pause); }};
        const Figures figures = repeatEachCue(driver, fps);
        print("floor", figures);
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

    if (mode == "engine-repeat") {
        const Driver driver{[&](std::chrono::microseconds t) { tessa::unawaited(engine->seekTo(t)); },
                            [&](bool pause) { tessa::unawaited(pause ? engine->pause() : engine->play()); }};
        const Figures figures = repeatEachCue(driver, fps);
        print("engine", figures);
        std::printf("engine standby swaps=%lld (of %d repeats of plays 2 and 3)\n",
                    static_cast<long long>(engineFigures().swaps), 2 * kCues);
    } else if (mode == "engine-plain") {
        // Plain playback of spans as long as a whole repeat: no seek, so no standby core either
        // (what the engine costs without it).
        // The same span and the same settling time after the pause as a repeat.
        std::vector<double> cpu;
        for (int i = 0; i < kCues; ++i) {
            const double cpu0 = bench::processCpuSeconds();
            bench::waitFor(kPlays * kWaitMs);
            tessa::unawaited(engine->pause());
            bench::waitFor(kSettleMs);
            cpu.push_back(bench::processCpuSeconds() - cpu0);
            tessa::unawaited(engine->play());
        }
        std::printf("engine plain cpu_s median=%.3f peak_rss_mb=%.1f live_cores=%d\n", percentile(cpu, 0.5),
                    bench::peakRssKb() / 1024.0, engineFigures().liveCores);
    }
    bool disposed = false;
    markDone(engine->dispose(), &disposed);
    bench::waitUntil([&] { return disposed; }, 5000);
    delete view;
    delete registrar;
    std::fflush(stdout);
    return 0;
}
