/*
 * Requests speech analyses over a method channel and passes on their progress from a separate
 * event stream. Both request forms share one call, the shorter one dropping the cache flag.
 * Progress subscriptions are also noted in a table beside the context they belong to, which is
 * what lets stopListening end them while that context is still alive.
 */
#include "platform/speech_activity.h"

#include <tessa/channels/speech_activity.h>
#include <tessa/engine/event_stream.h>
#include <tessa/engine/method_channel.h>

#include <QPointer>
#include <vector>

namespace contract = tessa::channels::speech_activity;

namespace app {

namespace {
const tessa::MethodChannel& channel() {
    static const tessa::MethodChannel channel(contract::kName);
    return channel;
}

SpeechActivity::Analysis analysisOf(const QVariantMap& map) {
    return {map.value(contract::key::kActivity).toByteArray(), map.value(contract::key::kFromCache).toBool()};
}

struct Subscription {
    QPointer<QObject> context;
    quint64 id;
};

// The progress subscriptions (UI thread only), without those of objects that have ended.
std::vector<Subscription>& subscriptions() {
    static std::vector<Subscription> table;
    // Pruning on each access keeps rows of destroyed contexts from piling up, since nothing else
    // removes them.
    std::erase_if(table, [](const Subscription& s) { return s.context.isNull(); });
    return table;
}
}  // namespace

QCoro::Task<QByteArray> SpeechActivity::analyse(QString path) {
    const Analysis found = co_await analysis(std::move(path));
    co_return found.activity;
}

QCoro::Task<SpeechActivity::Analysis> SpeechActivity::analysis(QString path) {
    co_return analysisOf(co_await contract::Analyse::call(channel(), path));
}

QCoro::Task<> SpeechActivity::cancel() {
    co_await contract::Cancel::call(channel());
}

void SpeechActivity::listenProgress(QObject* context, std::function<void(const QString&, double)> progress) {
    const quint64 id =
        tessa::EventStream(contract::kEvents).listen(context, [progress = std::move(progress)](const QVariant& event) {
            const QVariantMap map = event.toMap();
            progress(map.value(contract::key::kPath).toString(), map.value(contract::key::kFraction).toDouble());
        });
    // The id is the only handle for cancelling the stream, so it must be stored for stopListening.
    subscriptions().push_back({context, id});
}

void SpeechActivity::stopListening(QObject* context) {
    // One pass both cancels the stream and drops its row; a context that subscribed several times
    // loses all its subscriptions.
    std::erase_if(subscriptions(), [context](const Subscription& s) {
        if (s.context != context) return false;
        tessa::EventStream::cancel(s.id);
        return true;
    });
}

}  // namespace app
