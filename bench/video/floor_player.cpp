// The floor: a minimal program that drives libmpv directly with the engine's options and
// the same software rendering at the same size, painting each frame in a plain widget.
// Usage: video_bench_floor open|seek|play FILE [DURATION_SECONDS]
#include <mpv/client.h>
#include <mpv/render.h>

#include <QApplication>
#include <QPainter>
#include <QWidget>
#include <clocale>
#include <cstring>

#include "bench_common.h"

namespace {

class FloorPlayer : public QWidget {
public:
    FloorPlayer() { resize(bench::kWidth, bench::kHeight); }
    ~FloorPlayer() override { close(); }

    void open(const QByteArray& path, bool paused) {
        _core = mpv_create();
        const char* options[][2] = {{"vo", "libmpv"},    {"keep-open", "yes"},           {"hr-seek", "yes"},
                                    {"config", "no"},    {"load-scripts", "no"},         {"ytdl", "no"},
                                    {"demuxer", "lavf"}, {"demuxer-lavf-format", "mp4"}, {"hwdec", "no"},
                                    {"terminal", "no"}};
        for (const auto& option : options) mpv_set_option_string(_core, option[0], option[1]);
        if (qEnvironmentVariable("TESSA_AUDIO_NULL") == QLatin1String("1")) mpv_set_option_string(_core, "ao", "null");
        mpv_set_option_string(_core, "pause", paused ? "yes" : "no");
        mpv_initialize(_core);
        mpv_set_wakeup_callback(
            _core,
            [](void* self) {
                QMetaObject::invokeMethod(static_cast<FloorPlayer*>(self), &FloorPlayer::drain, Qt::QueuedConnection);
            },
            this);
        mpv_render_param params[] = {{MPV_RENDER_PARAM_API_TYPE, const_cast<char*>(MPV_RENDER_API_TYPE_SW)},
                                     {MPV_RENDER_PARAM_INVALID, nullptr}};
        mpv_render_context_create(&_render, _core, params);
        mpv_render_context_set_update_callback(
            _render,
            [](void* self) {
                QMetaObject::invokeMethod(static_cast<FloorPlayer*>(self), &FloorPlayer::renderFrame,
                                          Qt::QueuedConnection);
            },
            this);
        const char* command[] = {"loadfile", path.constData(), nullptr};
        mpv_command_async(_core, 0, command);
    }

    void close() {
        if (!_core) return;
        mpv_set_wakeup_callback(_core, nullptr, nullptr);
        mpv_render_context_set_update_callback(_render, nullptr, nullptr);
        mpv_render_context_free(_render);
        mpv_terminate_destroy(_core);
        _core = nullptr;
        _render = nullptr;
        _frame = QImage();
    }

    void seek(double seconds) {
        _restarted = false;
        const QByteArray target = QByteArray::number(seconds, 'f', 6);
        const char* command[] = {"seek", target.constData(), "absolute+exact", nullptr};
        mpv_command_async(_core, 0, command);
    }

    void setPause(bool pause) {
        _pauseAccepted = false;
        int flag = pause;
        mpv_set_property_async(_core, 0, "pause", MPV_FORMAT_FLAG, &flag);
    }

    void arm() {
        _framesSinceArm = 0;
        _paintedSinceArm = false;
    }
    bool painted() const { return _paintedSinceArm; }
    bool restarted() const { return _restarted; }
    bool pauseAccepted() const { return _pauseAccepted; }
    int paints = 0;

    void drain() {
        while (_core) {
            mpv_event* event = mpv_wait_event(_core, 0);
            if (event->event_id == MPV_EVENT_NONE) break;
            if (event->event_id == MPV_EVENT_PLAYBACK_RESTART) _restarted = true;
            if (event->event_id == MPV_EVENT_SET_PROPERTY_REPLY) _pauseAccepted = true;
        }
    }

    void renderFrame() {
        if (!_render || !(mpv_render_context_update(_render) & MPV_RENDER_UPDATE_FRAME)) return;
        QImage frame(bench::kWidth, bench::kHeight, QImage::Format_RGB32);
        int size[2] = {bench::kWidth, bench::kHeight};
        size_t stride = frame.bytesPerLine();
        int noBlock = 0;
        mpv_render_param params[] = {{MPV_RENDER_PARAM_SW_SIZE, size},
                                     {MPV_RENDER_PARAM_SW_FORMAT, const_cast<char*>("bgr0")},
                                     {MPV_RENDER_PARAM_SW_STRIDE, &stride},
                                     {MPV_RENDER_PARAM_SW_POINTER, frame.bits()},
                                     {MPV_RENDER_PARAM_BLOCK_FOR_TARGET_TIME, &noBlock},
                                     {MPV_RENDER_PARAM_INVALID, nullptr}};
        mpv_render_context_render(_render, params);
        _frame = std::move(frame);
        ++_framesSinceArm;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        if (_frame.isNull()) return;
        QPainter(this).drawImage(0, 0, _frame);
        ++paints;
        if (_framesSinceArm > 0) _paintedSinceArm = true;
    }

private:
    mpv_handle* _core = nullptr;
    mpv_render_context* _render = nullptr;
    QImage _frame;
    int _framesSinceArm = 0;
    bool _paintedSinceArm = false;
    bool _restarted = false;
    bool _pauseAccepted = false;
};

double elapsedMs(const QElapsedTimer& t) {
    return t.nsecsElapsed() / 1e6;
}

}  // namespace

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    if (argc < 3) return 2;
    const QByteArray mode = argv[1];
    const QByteArray path = argv[2];
    FloorPlayer player;
    player.show();

    if (mode == "open") {
        std::vector<double> samples;
        bench::waitFor(bench::kTimeToPickAFileMs);
        for (int i = 0; i < bench::kOpens; ++i) {
            player.close();
            QElapsedTimer t;
            t.start();
            player.arm();
            player.open(path, false);
            bench::waitUntil([&] { return player.painted(); }, 10000);
            samples.push_back(elapsedMs(t));
        }
        std::printf("floor first_open_to_first_frame ms=%.2f\n", samples.front());
        bench::printSamples("floor open_to_first_frame", {samples.begin() + 1, samples.end()});
    } else if (mode == "seek") {
        player.arm();
        player.open(path, true);
        bench::waitUntil([&] { return player.painted(); }, 10000);
        const double duration = QByteArray(argc > 3 ? argv[3] : "20").toDouble();
        std::vector<double> samples;
        for (double target : bench::seekTargets(duration)) {
            QElapsedTimer t;
            t.start();
            player.arm();
            player.seek(target);
            bench::waitUntil([&] { return player.restarted() && player.painted(); }, 10000);
            samples.push_back(elapsedMs(t));
        }
        bench::printSamples("floor exact_seek_to_frame", samples);
    } else if (mode == "play") {
        player.arm();
        player.open(path, false);
        bench::waitUntil([&] { return player.painted(); }, 10000);
        const double cpu0 = bench::processCpuSeconds(), ui0 = bench::threadCpuSeconds();
        const int paints0 = player.paints;
        bench::waitFor(bench::kPlaySeconds * 1000);
        const double cpu = bench::processCpuSeconds() - cpu0, ui = bench::threadCpuSeconds() - ui0;
        const int paints = player.paints - paints0;
        std::printf(
            "floor play cpu_s=%.2f ui_thread_cpu_s=%.2f frames_painted=%d ui_ms_per_frame=%.2f peak_rss_mb=%.1f\n", cpu,
            ui, paints, paints ? ui * 1000 / paints : 0.0, bench::peakRssKb() / 1024.0);
        player.setPause(true);
        bench::waitUntil([&] { return player.pauseAccepted(); }, 5000);
        bench::waitFor(500);  // the last frame in flight
        const double idle0 = bench::processCpuSeconds();
        bench::waitFor(bench::kIdleSeconds * 1000);
        std::printf("floor paused_idle cpu_ms_per_s=%.2f\n",
                    (bench::processCpuSeconds() - idle0) * 1000 / bench::kIdleSeconds);
    }
    player.close();
    std::fflush(stdout);
    return 0;
}
