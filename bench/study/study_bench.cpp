// Study precision on the real engine: taps on 30 cues through the page, against the engine's own
// exact seek to the same starts, in one run. Each frame of the video carries its number in a band
// of white boxes (one per bit), so the frame painted can be checked.
// Usage: study_bench FILE FPS
#include <tessa/channels/key_value_store.h>
#include <tessa/channels/video_engine.h>
#include <tessa/engine/method_channel.h>
#include <tessa/engine/plugin_registry.h>
#include <tessa/engine/texture.h>
#include <tessa/engine/unawaited.h>
#include <toolkit/navigator.h>
#include <toolkit/texture_view.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QTemporaryDir>
#include <clocale>
#include <cstdio>

#include "bench_common.h"
#include "key_value_store_plugin.h"
#include "platform/documents_directory.h"
#include "player/video_player_utils.h"
#include "video_engine_plugin.h"
#include "widget/video_player_page.h"

using app::Subtitle;
using app::VideoPlayerUtils;
using app::detail::VideoPlayerPageState;
using namespace std::chrono_literals;

namespace {

constexpr int kCues = 30;
constexpr std::chrono::microseconds kCueLength = 500ms;
constexpr std::chrono::microseconds kWait = kCueLength + 300ms;

QElapsedTimer clock_;
double now() {
    return clock_.nsecsElapsed() / 1e6;
}

int frameNumber(const QImage& image) {
    return testing_support::readFrameNumber(image, bench::kFrameNumberBand);
}

// The engine's calls as they reach the plug-in, and when their replies come back.
struct EngineCall {
    QString method;
    double at;
    double repliedAt = -1;
};
std::vector<EngineCall> calls;

void watchEngineCalls() {
    const QString channel = tessa::channels::video_engine::kName;
    const tessa::MethodCallHandler plugin = tessa::ChannelRegistry::instance().handler(channel);
    tessa::ChannelRegistry::instance().setHandler(
        channel, [plugin](const tessa::MethodCall& call, const tessa::MethodResult& result) {
            if (call.method != QLatin1String("seekTo") && call.method != QLatin1String("pause") &&
                call.method != QLatin1String("play")) {
                plugin(call, result);
                return;
            }
            const std::size_t i = calls.size();
            calls.push_back({call.method, now()});
            // The plug-in may reply from its own thread: note the time there, the rest on the UI thread.
            plugin(call, tessa::MethodResult([i, result](bool ok, QVariant value, std::exception_ptr error) {
                       const double at = now();
                       QMetaObject::invokeMethod(
                           qApp,
                           [i, at, ok, value, error, result] {
                               calls[i].repliedAt = at;
                               if (ok)
                                   result.success(value);
                               else
                                   result.error(QStringLiteral("bench"), tessa::describeError(error));
                           },
                           Qt::QueuedConnection);
                   }));
        });
}

// Each paint of the video view: when, and which frame.
struct Paint {
    double at;
    int frame;
};

class PaintLog : public QObject {
public:
    std::vector<Paint> paints;
    void watch(toolkit::TextureView* view) {
        _view = view;
        _texture = tessa::TextureRegistry::instance().texture(view->textureId());
        view->installEventFilter(this);
    }
    bool watching() const { return _view != nullptr; }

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

// The first paint at or after `from` that shows a frame within one of `frame`, or -1.
double firstPaintOf(const PaintLog& log, double from, int frame) {
    for (const Paint& p : log.paints)
        if (p.at >= from && std::abs(p.frame - frame) <= 1) return p.at;
    return -1;
}

// The frame a seek requested at `from` lands on: the first frame painted after the request that
// does not follow on from the one painted before it (a jump of more than three frames), before
// `until`. -1 when the picture never jumped.
int landingFrame(const PaintLog& log, double from, double until) {
    int previous = -1;
    for (const Paint& p : log.paints) {
        if (p.at < from) {
            previous = p.frame;
            continue;
        }
        if (p.at >= until) break;
        if (previous < 0 || std::abs(p.frame - previous) > 3) return p.frame;
        previous = p.frame;
    }
    return -1;
}

QCoro::Task<> markDone(QCoro::Task<> task, bool* done) {
    co_await std::move(task);
    *done = true;
}

double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

void printSpread(const char* what, std::vector<double> v) {
    std::sort(v.begin(), v.end());
    if (v.empty()) {
        std::printf("%s n=0\n", what);
        return;
    }
    std::printf("%s median_ms=%.2f min_ms=%.2f max_ms=%.2f n=%zu\n", what, median(v), v.front(), v.back(), v.size());
}

}  // namespace

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    if (argc < 3) return 2;
    const QString path = QString::fromLocal8Bit(argv[1]);
    const double fps = QByteArray(argv[2]).toDouble();
    clock_.start();

    // The store on a file of its own, never the user's settings; an empty documents folder.
    QTemporaryDir folder;
    auto* store = new host::KeyValueStorePlugin(folder.filePath(QStringLiteral("settings.json")), &application);
    tessa::ChannelRegistry::instance().setHandler(
        tessa::channels::key_value_store::kName,
        [store](const tessa::MethodCall& call, const tessa::MethodResult& result) { store->handle(call, result); });
    app::DocumentsDirectory::setSource([dir = folder.path()]() -> QCoro::Task<QString> { co_return dir; });
    auto* registrar = new tessa::PluginRegistrar(QStringLiteral("VideoEnginePlugin"), nullptr);
    host::VideoEnginePlugin::registerWithRegistrar(registrar);
    watchEngineCalls();

    auto* window = new toolkit::Navigator(new app::VideoPlayerPage());
    window->resize(600, 800);
    window->show();
    auto* page = window->findChild<VideoPlayerPageState*>();

    // 30 cues, one per 2-s keyframe gap, at different distances after the keyframe (up to the
    // frame just before the next one, the longest decode).
    const int offsets[] = {0, 7, 15, 23, 30, 38, 45, 52, 57, 59};
    std::vector<Subtitle> cues;
    std::vector<int> startFrames;
    for (int i = 0; i < kCues; ++i) {
        const int frame = int(std::lround(2 * fps)) * i + offsets[i % 10];
        const std::chrono::microseconds start(qint64(std::floor(frame * 1e6 / fps)));
        cues.emplace_back(i + 1, start, start + kCueLength, QStringLiteral("cue %1").arg(i + 1));
        startFrames.push_back(frame);
    }
    page->session().setCues(cues);

    PaintLog log;
    tessa::unawaited(VideoPlayerUtils::playVideo(path));
    // The delivered view, inside the video area (under the overlay controls when they are there).
    const auto videoView = [&]() -> toolkit::TextureView* {
        QWidget* area = page->videoArea();
        if (!area) return nullptr;
        if (auto* view = qobject_cast<toolkit::TextureView*>(area)) return view;
        return area->findChild<toolkit::TextureView*>();
    };
    bench::waitUntil([&] { return videoView() != nullptr; }, 20000);
    toolkit::TextureView* view = videoView();
    if (!view) {
        std::fprintf(stderr, "the video did not open\n");
        return 1;
    }
    log.watch(view);
    bench::waitUntil([&] { return !log.paints.empty() && log.paints.back().frame > 0; }, 10000);
    bool paused = false;
    markDone(VideoPlayerUtils::pauseVideo(), &paused);
    bench::waitUntil([&] { return paused; }, 5000);

    // The engine's own exact seek, paused, to each cue's start: request to the frame painted.
    const auto exactSeeks = [&] {
        std::vector<double> samples;
        int wrong = 0;
        for (int i = 0; i < kCues; ++i) {
            const double t = now();
            bool seeked = false;
            markDone(VideoPlayerUtils::seekTo(cues[i].startTime), &seeked);
            bench::waitUntil([&] { return seeked && firstPaintOf(log, t, startFrames[i]) >= 0; }, 10000);
            const double painted = firstPaintOf(log, t, startFrames[i]);
            if (painted < 0)
                ++wrong;
            else
                samples.push_back(painted - t);
            // The same pause after each landing, before and after the taps, so both runs compare.
            bench::waitFor(50);
        }
        return std::make_pair(samples, wrong);
    };
    const auto [before, wrongBefore] = exactSeeks();

    // The taps.
    std::vector<double> tapToFrame, firstSeekAfterTap, stepError, scheduleError, pauseError;
    int framesRight = 0, framesExact = 0, framesChecked = 0, framesOff = 0, missing = 0, replyLate = 0;
    for (int i = 0; i < kCues; ++i) {
        const std::size_t firstCall = calls.size();
        const double tap = now();
        page->session().tap(cues[i]);
        const auto pauseCall = [&]() -> const EngineCall* {
            for (std::size_t c = firstCall; c < calls.size(); ++c)
                if (calls[c].method == QLatin1String("pause")) return &calls[c];
            return nullptr;
        };
        bench::waitUntil([&] { return pauseCall() && pauseCall()->repliedAt >= 0; }, 20000);
        // The last frames come in: the landing of the last seek is read up to 150 ms after the pause.
        bench::waitFor(150);
        std::vector<const EngineCall*> seeks;
        for (std::size_t c = firstCall; c < calls.size(); ++c)
            if (calls[c].method == QLatin1String("seekTo")) seeks.push_back(&calls[c]);
        const EngineCall* pause = pauseCall();
        if (seeks.size() != 3 || !pause) {
            ++missing;
            continue;
        }
        const double painted = firstPaintOf(log, tap, startFrames[i]);
        if (painted >= 0) tapToFrame.push_back(painted - tap);
        firstSeekAfterTap.push_back(seeks[0]->at - tap);
        const double wait = kWait.count() / 1000.0;
        for (int k = 1; k < 3; ++k) {
            stepError.push_back(seeks[k]->at - seeks[k - 1]->at - wait);
            scheduleError.push_back(seeks[k]->at - (seeks[0]->at + k * wait));
        }
        pauseError.push_back(pause->at - tap - 3 * wait);
        if (qEnvironmentVariableIsSet("STUDY_DETAIL")) {
            std::printf("detail cue %d frame %d:", i + 1, startFrames[i]);
            for (const EngineCall* seek : seeks) {
                std::printf(" | seek %.1f reply %.1f paints", seek->at - tap, seek->repliedAt - tap);
                int shown = 0;
                for (const Paint& p : log.paints)
                    if (p.at >= seek->at && shown < 6) {
                        std::printf(" %d@%.1f", p.frame, p.at - tap);
                        ++shown;
                    }
            }
            std::printf("\n");
        }
        for (std::size_t k = 0; k < seeks.size(); ++k) {
            const double until = k + 1 < seeks.size() ? seeks[k + 1]->at : pause->at + 150;
            const int frame = landingFrame(log, seeks[k]->at, until);
            ++framesChecked;
            framesRight += std::abs(frame - startFrames[i]) <= 1;
            framesExact += frame == startFrames[i];
            if (std::abs(frame - startFrames[i]) > 1) ++framesOff;
            replyLate += seeks[k]->repliedAt < 0;
        }
    }

    const auto [after, wrongAfter] = exactSeeks();

    printSpread("exact_seek_to_frame (before the taps)", before);
    printSpread("exact_seek_to_frame (after the taps)", after);
    printSpread("tap_to_first_frame_at_cue_start", tapToFrame);
    printSpread("tap_to_first_seek_request", firstSeekAfterTap);
    printSpread("repeat_seek_step_error (each seek vs the one before + wait)", stepError);
    printSpread("repeat_seek_schedule_error (seek k vs first seek + k waits)", scheduleError);
    printSpread("final_pause_error (pause vs tap + 3 waits)", pauseError);
    const auto maxAbs = [](const std::vector<double>& v) {
        double m = 0;
        for (double x : v) m = std::max(m, std::abs(x));
        return m;
    };
    const double baseline = median(before) > median(after) ? median(before) : median(after);
    std::printf("tap_to_first_frame median / exact seek median = %.2f (worse of the two exact runs; goal <= 1.2)\n",
                median(tapToFrame) / baseline);
    std::printf("largest seek schedule error = %.2f ms (goal within 10), largest step error = %.2f ms\n",
                std::max(maxAbs(scheduleError), 0.0), maxAbs(stepError));
    std::printf("largest final pause error = %.2f ms (goal within 20)\n", maxAbs(pauseError));
    std::printf(
        "frames a repeat seek lands on: %d of %d within one frame of the cue's start, %d exact, %d off; "
        "taps without three seeks and a pause: %d; exact seeks that never showed the frame: %d\n",
        framesRight, framesChecked, framesExact, framesOff, missing, wrongBefore + wrongAfter);
    std::printf("repeat seeks still unanswered by the engine when their repeat had paused: %d of %d\n", replyLate,
                framesChecked);

    VideoPlayerUtils::dispose();
    auto* plugin = registrar->findChild<host::VideoEnginePlugin*>();
    bench::waitUntil([&] { return !plugin || plugin->liveInstances() == 0; }, 5000);
    delete window;
    delete registrar;
    std::fflush(stdout);
    return 0;
}
