// The overlay over a playing video: UI-thread work per painted frame with the bars shown against
// the bare video, side by side in one run; repaints of the slider and the time texts per second;
// repaints of the video view per frame while both bars and the lock icon fade.
// Usage: overlay_bench FILE
#include <tessa/engine/plugin_registry.h>
#include <tessa/engine/unawaited.h>
#include <toolkit/animation_controller.h>
#include <toolkit/slider.h>
#include <toolkit/text_line.h>
#include <toolkit/texture_view.h>

#include <QApplication>
#include <clocale>

#include "bench_common.h"
#include "player/video_player_utils.h"
#include "video_engine_plugin.h"
#include "widget/lock_icon.h"
#include "widget/video_player_bottom.h"
#include "widget/video_player_gestures.h"
#include "widget/video_player_slider.h"
#include "widget/video_player_top.h"

using app::VideoPlayerUtils;

namespace {

// Counts paint events of the widgets it watches.
class PaintCounter : public QObject {
public:
    void watch(QWidget* widget) {
        widget->installEventFilter(this);
        _counts[widget] = 0;
    }
    int count(QWidget* widget) const { return _counts.value(widget); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++_counts[static_cast<QWidget*>(watched)];
        return false;
    }

private:
    QHash<QWidget*, int> _counts;
};

struct Window {
    QWidget window;
    app::VideoPlayerGestures* layer = nullptr;
    app::VideoPlayerTop top;
    app::VideoPlayerBottom bottom;
    app::LockIcon lock{[] {}};
    QPointer<QWidget> video;
};

}  // namespace

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    if (argc < 2) return 2;
    const QString path = QString::fromLocal8Bit(argv[1]);
    auto* registrar = new tessa::PluginRegistrar(QStringLiteral("VideoEnginePlugin"), nullptr);
    host::VideoEnginePlugin::registerWithRegistrar(registrar);

    Window w;
    w.window.resize(600, 800);
    int key = 0;
    VideoPlayerUtils::initializedListener(&key, [&](bool flag, std::unique_ptr<QWidget> view) {
        if (!flag) return;
        w.video = view.release();
        w.layer = new app::VideoPlayerGestures(
            {toolkit::viewOfWidget(w.video)}, [](bool) {}, &w.window);
        w.layer->setGeometry(0, 0, bench::kWidth, bench::kHeight);
        w.layer->show();
    });
    w.window.show();
    tessa::unawaited(VideoPlayerUtils::playVideo(path));
    if (!bench::waitUntil([&] { return w.video && VideoPlayerUtils::state() == app::VideoPlayerState::playing; },
                          20000)) {
        std::printf("the video did not open\n");
        return 1;
    }
    // A second of playback first, so the measurement starts on a video that plays steadily.
    bench::waitFor(1000);

    PaintCounter paints;
    paints.watch(w.video);
    const auto withOverlay = [&](bool on) {
        if (on)
            w.layer->children = {toolkit::viewOfWidget(w.video), toolkit::ViewPtr(&w.top, [](auto*) {}),
                                 toolkit::ViewPtr(&w.lock, [](auto*) {}), toolkit::ViewPtr(&w.bottom, [](auto*) {})};
        else
            w.layer->children = {toolkit::viewOfWidget(w.video)};
        w.layer->rebuild();
        // Half a second for the rebuild to settle: each half of a round measures steady playback.
        bench::waitFor(500);
    };

    // Bare video against video with the bars shown, alternating, same video playing on: the
    // rounds interleave so that both see the same stretches of the video and the same machine.
    constexpr int kRounds = 8, kSeconds = 3;
    double uiMs[2] = {0, 0};
    int frames[2] = {0, 0};
    int sliderPaints = 0, sliderRenders = 0, positionPaints = 0, positionRenders = 0, totalPaints = 0, totalRenders = 0;
    double overlaySeconds = 0;
    for (int round = 0; round < kRounds; ++round) {
        for (int on = 0; on < 2; ++on) {
            withOverlay(on);
            auto* slider = w.layer->findChild<app::VideoPlayerSlider*>();
            auto* total = w.layer->findChild<toolkit::TextLine*>(QStringLiteral("totalTime"));
            if (on) {
                bench::waitUntil([&] { return slider && slider->slider()->isVisible(); }, 3000);
                paints.watch(slider->slider());
                paints.watch(slider->positionLabel());
                paints.watch(total);
            }
            const int renders0 = on ? slider->slider()->renderCount() : 0;
            const int positionRenders0 = on ? slider->positionLabel()->renderCount() : 0;
            const int totalRenders0 = on ? total->renderCount() : 0;
            const int frames0 = paints.count(w.video);
            const double ui0 = bench::threadCpuSeconds();
            QElapsedTimer clock;
            clock.start();
            bench::waitFor(kSeconds * 1000);
            uiMs[on] += (bench::threadCpuSeconds() - ui0) * 1000;
            frames[on] += paints.count(w.video) - frames0;
            if (on) {
                overlaySeconds += clock.elapsed() / 1000.0;
                sliderPaints += paints.count(slider->slider());
                sliderRenders += slider->slider()->renderCount() - renders0;
                positionPaints += paints.count(slider->positionLabel());
                positionRenders += slider->positionLabel()->renderCount() - positionRenders0;
                totalRenders += total->renderCount() - totalRenders0;
                totalPaints += paints.count(total);
            }
        }
    }
    const double bare = uiMs[0] / std::max(1, frames[0]);
    const double overlay = uiMs[1] / std::max(1, frames[1]);
    std::printf("playing frames_painted bare=%d overlay=%d\n", frames[0], frames[1]);
    std::printf("ui_ms_per_painted_frame bare=%.3f overlay=%.3f difference=%.3f\n", bare, overlay, overlay - bare);
    std::printf(
        "per_second slider_paint_events=%.1f slider_redrawn=%.2f position_text_paint_events=%.1f "
        "position_text_redrawn=%.2f total_text_paint_events=%.1f total_text_redrawn=%.2f\n",
        sliderPaints / overlaySeconds, sliderRenders / overlaySeconds, positionPaints / overlaySeconds,
        positionRenders / overlaySeconds, totalPaints / overlaySeconds, totalRenders / overlaySeconds);

    // A fade of both bars and the lock icon over a paused video: repaints of the video view per
    // tick of the shared animation timer.
    bool paused = false;
    [](bool* done) -> QCoro::Task<> {
        co_await VideoPlayerUtils::pauseVideo();
        *done = true;
    }(&paused);
    bench::waitUntil([&] { return paused; }, 5000);
    bench::waitFor(500);  // the last frame in flight, so that no frame counts as a repaint of the fade
    toolkit::AnimationController ticker(std::chrono::milliseconds(250));
    int ticks = 0;
    ticker.addListener([&] { ++ticks; });
    int fadePaints = 0, fadeTicks = 0;
    for (int i = 0; i < 10; ++i) {
        const bool show = i % 2 == 1;
        const int paints0 = paints.count(w.video);
        ticks = 0;
        ticker.setValue(0.0);
        ticker.forward();
        w.top.opacityCallback(show);
        w.lock.opacityCallback(show);
        w.bottom.opacityCallback(show);
        bench::waitUntil([&] { return !ticker.isAnimating(); }, 2000);
        bench::waitFor(100);  // the repaints the last tick asked for
        fadePaints += paints.count(w.video) - paints0;
        fadeTicks += ticks;
    }
    std::printf("fade_of_three ticks=%d video_view_paints=%d paints_per_tick=%.2f\n", fadeTicks, fadePaints,
                double(fadePaints) / std::max(1, fadeTicks));
    VideoPlayerUtils::dispose();
    auto* plugin = registrar->findChild<host::VideoEnginePlugin*>();
    bench::waitUntil([&] { return !plugin || plugin->liveInstances() == 0; }, 5000);
    return 0;
}
