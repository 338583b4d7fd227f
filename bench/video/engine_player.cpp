// The product's road: the controller, App's engine client and the libmpv plug-in, with
// the delivered video view in a 600 × 338 video area.
// Usage: video_bench_engine open|seek|play FILE [DURATION_SECONDS]
#include <tessa/channels/video_engine.h>
#include <tessa/engine/event_stream.h>
#include <tessa/engine/plugin_registry.h>
#include <tessa/engine/texture.h>
#include <tessa/engine/unawaited.h>
#include <toolkit/texture_view.h>

#include <QApplication>
#include <QEvent>
#include <QThreadPool>
#include <QWidget>
#include <clocale>

#include "bench_common.h"
#include "player/video_player_utils.h"
#include "video_engine_plugin.h"

using app::VideoPlayerUtils;

namespace {

// Watches the video view: a paint after a new frame arrived since arm().
class PaintProbe : public QObject {
public:
    // Called by showView for each delivered view, before the previous one is deleted. The probe
    // holds the texture by shared pointer, so the old texture can outlive its view; it is
    // disconnected first, or its late frames would count for the new view.
    void watch(toolkit::TextureView* view) {
        if (_texture) disconnect(_texture.get(), nullptr, this, nullptr);
        _view = view;
        view->installEventFilter(this);
        _texture = tessa::TextureRegistry::instance().texture(view->textureId());
        // With the probe as context, a signal emitted on another thread is queued to the probe's
        // own thread, so the counter needs no lock. If no texture is found under the id, no frame
        // is counted and painted() stays false.
        if (_texture) connect(_texture.get(), &tessa::Texture::frameAvailable, this, [this] { ++_framesSinceArm; });
    }
    // Waits for the view of the next open: the current one no longer counts.
    void forget() {
        if (_texture) disconnect(_texture.get(), nullptr, this, nullptr);
        _texture.reset();
        _view = nullptr;
    }
    // A repaint of the old picture after this does not count, because a new frame must arrive
    // first. The paints total runs on; play mode takes differences of it.
    void arm() {
        _framesSinceArm = 0;
        _paintedSinceArm = false;
    }
    bool painted() const { return _paintedSinceArm; }
    bool watching() const { return _view != nullptr; }
    int paints = 0;

protected:
    // Sees the paint event before the view handles it, so the flag marks the start of the paint.
    // Returning false lets the view go on to draw.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == _view && event->type() == QEvent::Paint) {
            ++paints;
            if (_framesSinceArm > 0) _paintedSinceArm = true;
        }
        return false;
    }

private:
    QWidget* _view = nullptr;
    std::shared_ptr<tessa::Texture> _texture;
    int _framesSinceArm = 0;
    bool _paintedSinceArm = false;
};

double elapsedMs(const QElapsedTimer& t) {
    return t.nsecsElapsed() / 1e6;
}

// Lets main, which is no coroutine, wait for a task by polling a flag. If the task throws, the
// flag stays false.
QCoro::Task<> markDone(QCoro::Task<> task, bool* done) {
    co_await std::move(task);
    *done = true;
}

}  // namespace

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    // QApplication may take the locale from the environment, and libmpv needs the C numeric
    // locale, so this has to follow the construction.
    std::setlocale(LC_NUMERIC, "C");
    if (argc < 3) return 2;
    const QByteArray mode = argv[1];
    const QString path = QString::fromLocal8Bit(argv[2]);
    const double duration = QByteArray(argc > 3 ? argv[3] : "20").toDouble();

    // The video area stands for the engine's view: the plug-in watches it being shown.
    QWidget area;
    area.resize(bench::kWidth, bench::kHeight);
    auto* registrar = new tessa::PluginRegistrar(QStringLiteral("VideoEnginePlugin"), &area);
    host::VideoEnginePlugin::registerWithRegistrar(registrar);
    area.show();
    PaintProbe probe;
    int key = 0;
    // The page's part: put the delivered view into the video area.
    const auto showView = [&](bool flag, std::unique_ptr<QWidget> view) {
        if (!flag) return;
        auto* video = static_cast<toolkit::TextureView*>(view.release());
        probe.watch(video);
        // The new view has no place in the area yet, so the search can only find the previous one.
        // After setParent it could delete the view just delivered.
        delete area.findChild<toolkit::TextureView*>();
        video->setParent(&area);
        video->setGeometry(area.rect());
        video->show();
    };
    VideoPlayerUtils::initializedListener(&key, showView);
    int valueEvents = 0;
    tessa::EventStream(tessa::channels::video_engine::kEvents).listen(&area, [&](const QVariant&) { ++valueEvents; });

    if (mode == "open") {
        std::vector<double> samples, delivered;
        bench::waitFor(bench::kTimeToPickAFileMs);
        for (int i = 0; i < bench::kOpens; ++i) {
            // Like the floor, release the last core before the clock starts.
            if (i > 0) {
                VideoPlayerUtils::dispose();
                VideoPlayerUtils::initializedListener(&key, showView);
                bench::waitFor(20);
                QThreadPool::globalInstance()->waitForDone();
            }
            QElapsedTimer t;
            t.start();
            // Without this, watching() would still be true from the previous open and the delivery
            // time would be read at once.
            probe.forget();
            probe.arm();
            tessa::unawaited(VideoPlayerUtils::playVideo(path));
            bench::waitUntil([&] { return probe.watching(); }, 10000);
            delivered.push_back(elapsedMs(t));
            bench::waitUntil([&] { return probe.painted(); }, 10000);
            // Both times run from the same start: a view delivered at 30 ms and a frame painted at
            // 120 ms give 30 and 120, not 30 and 90.
            samples.push_back(elapsedMs(t));
        }
        // The first open of the process on its own; the others start from a loaded engine.
        std::printf("engine first_open_to_first_frame ms=%.2f\n", samples.front());
        bench::printSamples("engine open_to_view_delivered", {delivered.begin() + 1, delivered.end()});
        bench::printSamples("engine open_to_first_frame", {samples.begin() + 1, samples.end()});
    } else if (mode == "seek") {
        probe.arm();
        tessa::unawaited(VideoPlayerUtils::playVideo(path));
        bench::waitUntil([&] { return probe.painted(); }, 10000);
        bool paused = false;
        // Paused before the first seek, so that frames of running playback are not taken for the
        // frame sought.
        markDone(VideoPlayerUtils::pauseVideo(), &paused);
        bench::waitUntil([&] { return paused; }, 5000);
        std::vector<double> samples;
        for (double target : bench::seekTargets(duration)) {
            QElapsedTimer t;
            t.start();
            probe.arm();
            bool seeked = false;
            markDone(VideoPlayerUtils::seekTo(std::chrono::microseconds(qint64(target * 1e6))), &seeked);
            // The reply and the paint can come in either order, and the later one ends the sample:
            // a reply at 40 ms and a paint at 55 ms give 55.
            bench::waitUntil([&] { return seeked && probe.painted(); }, 10000);
            samples.push_back(elapsedMs(t));
        }
        bench::printSamples("engine exact_seek_to_frame", samples);
    } else if (mode == "play") {
        probe.arm();
        tessa::unawaited(VideoPlayerUtils::playVideo(path));
        bench::waitUntil([&] { return probe.painted(); }, 10000);
        // Read after the first paint, so the cost of opening stays out of the figures. This thread
        // runs the event loop, so its processor time is that of the UI.
        const double cpu0 = bench::processCpuSeconds(), ui0 = bench::threadCpuSeconds();
        const int paints0 = probe.paints, events0 = valueEvents;
        bench::waitFor(bench::kPlaySeconds * 1000);
        const double cpu = bench::processCpuSeconds() - cpu0, ui = bench::threadCpuSeconds() - ui0;
        // For example, 1.2 s of UI time over 600 paints prints 2.00 ms per frame; without paints
        // it prints 0.
        const int paints = probe.paints - paints0;
        std::printf(
            "engine play cpu_s=%.2f ui_thread_cpu_s=%.2f frames_painted=%d ui_ms_per_frame=%.2f value_events=%d "
            "peak_rss_mb=%.1f\n",
            cpu, ui, paints, paints ? ui * 1000 / paints : 0.0, valueEvents - events0, bench::peakRssKb() / 1024.0);
        // Then paused: what the process costs while nothing moves.
        bool paused = false;
        markDone(VideoPlayerUtils::pauseVideo(), &paused);
        bench::waitUntil([&] { return paused; }, 5000);
        bench::waitFor(500);  // the last frame and reports in flight
        const double idle0 = bench::processCpuSeconds();
        bench::waitFor(bench::kIdleSeconds * 1000);
        std::printf("engine paused_idle cpu_ms_per_s=%.2f\n",
                    (bench::processCpuSeconds() - idle0) * 1000 / bench::kIdleSeconds);
    }
    // The player is disposed of while the registrar and the video area still exist.
    VideoPlayerUtils::dispose();
    delete registrar;
    std::fflush(stdout);
    return 0;
}
