#include "speech_activity_plugin.h"

#include <tessa/channels/speech_activity.h>
#include <tessa/engine/event_stream.h>

#include <QPointer>
#include <atomic>
#include <chrono>
#include <future>
#include <system_error>
#include <thread>

#include "speech_activity_analysis.h"
#include "speech_activity_failure.h"

namespace contract = tessa::channels::speech_activity;

namespace host {

namespace {

std::atomic_int gRunningWorkers = 0;

constexpr std::chrono::milliseconds kProgressInterval{100};
// How long the plug-in's end waits for a cancelled worker: long enough for one that stops
// between two packets, short enough that nobody sees the window wait.
constexpr std::chrono::milliseconds kEndingWait{5};

}  // namespace

// One analysis asked for, shared by the plug-in and the worker.
struct speech_activity::Job {
    // UI thread: where the cache and the detection library are is asked of the application.
    Job(QString path, tessa::MethodResult result)
        : path(std::move(path)),
          result(std::move(result)),
          cache(speech_activity::ActivityCache::defaultFolder()),
          detectionLibrary(speech_activity::detectionLibraryBesideTheProgram()) {}

    // The reply fails at once; the worker stops at its next packet.
    void cancel() {
        cancelled = true;
        result.error(contract::error::kCancelled, QStringLiteral("the analysis of %1 was cancelled").arg(path));
    }

    const QString path;
    const tessa::MethodResult result;
    const speech_activity::ActivityCache cache;
    const QString detectionLibrary;
    std::atomic_bool cancelled = false;
    std::promise<void> ended;
    const std::shared_future<void> done = ended.get_future().share();
};

namespace {

// A worker's whole life. It shares only the job with the plug-in, so it may outlive it.
void work(const std::shared_ptr<speech_activity::Job>& job, const std::shared_future<void>& previous) {
    // One analysis at a time: the one before was cancelled and stops at its next packet.
    if (previous.valid()) previous.wait();
    try {
        if (job->cancelled)
            throw speech_activity::Failure(contract::error::kCancelled,
                                           QStringLiteral("the analysis of %1 was cancelled").arg(job->path));
        const tessa::EventSink events(contract::kEvents);
        auto lastSent = std::chrono::steady_clock::now();
        speech_activity::DetectionOptions options;
        options.progress = [&](double fraction) {
            const auto now = std::chrono::steady_clock::now();
            if (now - lastSent < kProgressInterval || job->cancelled) return;
            lastSent = now;
            events.send(QVariantMap{{contract::key::kPath, job->path}, {contract::key::kFraction, fraction}});
        };
        const speech_activity::Analysis analysis = speech_activity::analyseSpeechActivity(
            job->path, job->cache, job->detectionLibrary, job->cancelled, options);
        job->result.success(QVariantMap{{contract::key::kActivity, analysis.activity},
                                        {contract::key::kFromCache, analysis.fromCache}});
    } catch (const speech_activity::Failure& failure) {
        job->result.error(failure.code(), failure.message());
    } catch (const std::exception& error) {
        job->result.error(contract::error::kUnreadable,
                          QStringLiteral("%1: %2").arg(job->path, QString::fromLocal8Bit(error.what())));
    }
    job->ended.set_value();
}

}  // namespace

void SpeechActivityPlugin::registerWithRegistrar(tessa::PluginRegistrar* registrar) {
    auto* plugin = new SpeechActivityPlugin(registrar);
    registrar->setMethodCallHandler(
        contract::kName, [plugin = QPointer(plugin)](const tessa::MethodCall& call, const tessa::MethodResult& result) {
            if (!plugin) {
                result.error(contract::error::kCancelled, QStringLiteral("the speech activity plug-in has ended"));
                return;
            }
            plugin->handle(call, result);
        });
}

SpeechActivityPlugin::SpeechActivityPlugin(QObject* parent) : QObject(parent) {}

SpeechActivityPlugin::~SpeechActivityPlugin() {
    if (!_current) return;
    _current->cancel();
    _current->done.wait_for(kEndingWait);
}

int SpeechActivityPlugin::runningWorkers() {
    return gRunningWorkers.load();
}

void SpeechActivityPlugin::handle(const tessa::MethodCall& call, const tessa::MethodResult& result) {
    tessa::dispatch<contract::Methods>(*this, call, result);
}

void SpeechActivityPlugin::handle(contract::Cancel, const tessa::Reply<void>& reply) {
    if (_current) _current->cancel();
    reply.success();
}

void SpeechActivityPlugin::handle(contract::Analyse, const QString& path, const tessa::Reply<QVariantMap>& result) {
    if (path.isEmpty()) {
        result.error(contract::error::kUnreadable, QStringLiteral("no path given"));
        return;
    }
    std::shared_future<void> previous;
    if (_current) {
        _current->cancel();
        previous = _current->done;
    }
    auto job = std::make_shared<speech_activity::Job>(path, result);
    _current = job;
    // A thread of its own rather than a pool's: a pool waits for its threads when it is
    // destroyed, and the application's shared one would be held by a long analysis.
    ++gRunningWorkers;
    try {
        std::thread([job, previous] {
            work(job, previous);
            --gRunningWorkers;
        }).detach();
    } catch (const std::system_error& error) {
        --gRunningWorkers;
        job->ended.set_value();
        result.error(
            contract::error::kUnreadable,
            QStringLiteral("%1: no thread for the analysis (%2)").arg(path, QString::fromLocal8Bit(error.what())));
    }
}

}  // namespace host
