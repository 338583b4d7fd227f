#pragma once

#include <tessa/channels/speech_activity.h>
#include <tessa/engine/plugin_registry.h>

#include <memory>

namespace host {

namespace speech_activity {
struct Job;
}  // namespace speech_activity

// The speech activity of videos (tessa/channels/speech_activity.h): found on a worker thread of
// its own, so the UI thread never waits for it, and kept in the user's cache per video.
class SpeechActivityPlugin : public QObject {
    Q_OBJECT
public:
    static constexpr const char* kClassName = "SpeechActivityPlugin";

    static void registerWithRegistrar(tessa::PluginRegistrar* registrar);
    // Cancels a running analysis; its worker, which holds nothing of the plug-in, ends on its own.
    ~SpeechActivityPlugin() override;

    // Workers of this process that have not ended yet (for tests that look for leaks).
    static int runningWorkers();

    // The channel's methods.
    void handle(tessa::channels::speech_activity::Analyse, const QString& path, const tessa::Reply<QVariantMap>& reply);
    void handle(tessa::channels::speech_activity::Cancel, const tessa::Reply<void>& reply);

private:
    explicit SpeechActivityPlugin(QObject* parent);
    void handle(const tessa::MethodCall& call, const tessa::MethodResult& result);

    std::shared_ptr<speech_activity::Job> _current;  // the last analysis asked for
};

}  // namespace host
