// align_ui_bench FILM
//
// How long the UI thread is held while a subtitle alignment runs as the player runs it: the speech
// of FILM analysed by the host's plug-in through its channel (first for real, then from the
// cache), and a two-hour lesson's cues fitted on a worker, the activity handed over and back as
// the page does. A timer asks to run every millisecond on the UI thread; the longest wait between
// two of its runs is the longest hold. Printed beside the same timer on an idle loop.
// bench/align/run passes the film that speech_activity_bench makes.
#include <qcoro/qcorofuture.h>
#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotask.h>
#include <tessa/engine/plugin_registry.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "align/subtitle_fit.h"
#include "platform/speech_activity.h"
#include "speech_activity_plugin.h"

namespace {

// The gaps between the runs of a timer that wants to run every millisecond.
class HoldWatch {
public:
    HoldWatch() {
        _timer.setTimerType(Qt::PreciseTimer);
        _timer.setInterval(1);
        QObject::connect(&_timer, &QTimer::timeout, [this] {
            const qint64 now = _clock.nsecsElapsed();
            if (_last >= 0) _gaps.push_back(double(now - _last) / 1e6);
            _last = now;
        });
    }
    void start() {
        _gaps.clear();
        _last = -1;
        _clock.start();
        _timer.start();
    }
    void stop() { _timer.stop(); }
    void print(const char* what) {
        std::sort(_gaps.begin(), _gaps.end());
        const auto at = [&](double share) {
            return _gaps.empty() ? 0.0 : _gaps[std::size_t(share * (_gaps.size() - 1))];
        };
        std::printf("%-44s longest hold %6.1f ms   99th percentile %5.1f ms   (%zu turns)\n", what,
                    _gaps.empty() ? 0.0 : _gaps.back(), at(0.99), _gaps.size());
    }

private:
    QTimer _timer;
    QElapsedTimer _clock;
    qint64 _last = -1;
    std::vector<double> _gaps;
};

// The cues of a two-hour lesson: a line of 1–4 s every 2–7 s, as the page would hand them over.
std::vector<align::CueSpan> lessonCues(std::int64_t lengthMs) {
    std::vector<align::CueSpan> cues;
    std::uint32_t seed = 7;
    const auto next = [&seed](int range) {
        seed = seed * 1664525u + 1013904223u;
        return int((seed >> 8) % std::uint32_t(range));
    };
    for (std::int64_t at = 2000; at + 4000 < lengthMs;) {
        const std::int64_t length = 1000 + next(3000);
        cues.push_back({at, at + length});
        at += length + 1000 + next(5000);
    }
    return cues;
}

QCoro::Task<int> run(QString film, HoldWatch& watch) {
    watch.start();
    QTimer idle;
    idle.setSingleShot(true);
    idle.start(2000);
    co_await qCoro(&idle, &QTimer::timeout);
    watch.stop();
    watch.print("an idle loop, 2 s");

    QByteArray activity;
    for (const char* what : {"the first analysis (detection)", "the second analysis (from the cache)"}) {
        double progress = 0;
        QObject listener;
        app::SpeechActivity::listenProgress(&listener,
                                            [&progress](const QString&, double fraction) { progress = fraction; });
        QElapsedTimer took;
        took.start();
        watch.start();
        app::SpeechActivity::Analysis analysis = co_await app::SpeechActivity::analysis(film);
        watch.stop();
        activity = analysis.activity;
        watch.print(what);
        std::printf("%-44s %.2f s, from the cache: %s, last progress %.2f\n", "", double(took.nsecsElapsed()) / 1e9,
                    analysis.fromCache ? "yes" : "no", progress);
    }

    const std::vector<align::CueSpan> cues = lessonCues(std::int64_t(activity.size()) * 10);
    const auto cancelled = std::make_shared<std::atomic_bool>(false);
    QElapsedTimer took;
    took.start();
    watch.start();
    QFuture<align::SubtitleFit> fitting = QtConcurrent::run([activity, cues, cancelled] {
        const auto* frames = reinterpret_cast<const std::uint8_t*>(activity.constData());
        return align::fitSubtitles(std::span(frames, std::size_t(activity.size())), cues, cancelled.get());
    });
    const align::SubtitleFit fit = co_await fitting;
    watch.stop();
    watch.print("the fit on a worker");
    std::printf("%-44s %.2f s, %zu cues, %s\n", "", double(took.nsecsElapsed()) / 1e9, cues.size(),
                align::outcomeName(fit.outcome));
    co_return 0;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    if (argc < 2 || !QFileInfo(QString::fromLocal8Bit(argv[1])).isFile()) {
        std::fprintf(stderr, "usage: align_ui_bench FILM\n");
        return 2;
    }
    // The cache of a folder of its own, so that the first analysis is a real one.
    QTemporaryDir cache;
    qputenv("XDG_CACHE_HOME", cache.path().toLocal8Bit());
    tessa::PluginRegistrar registrar(host::SpeechActivityPlugin::kClassName, nullptr);
    host::SpeechActivityPlugin::registerWithRegistrar(&registrar);
    HoldWatch watch;
    int status = 1;
    QTimer::singleShot(0, [&] {
        [](QString film, HoldWatch& watch, int& status) -> QCoro::Task<> {
            status = co_await run(film, watch);
            QCoreApplication::quit();
        }(QString::fromLocal8Bit(argv[1]), watch, status);
    });
    application.exec();
    return status;
}
