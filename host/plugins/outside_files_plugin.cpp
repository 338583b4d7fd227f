/*
 * Queues paths in a process-wide list and sends an event without the paths; the receiver then
 * fetches the list with the Take method, which also empties it.
 */
#include "outside_files_plugin.h"

#include <tessa/channels/outside_files.h>
#include <tessa/engine/event_stream.h>

namespace contract = tessa::channels::outside_files;

namespace host {

namespace {
// One queue for the process: the files come from the one socket of the one player.
QStringList& waiting() {
    static QStringList files;
    return files;
}
}  // namespace

void OutsideFilesPlugin::registerWithRegistrar(tessa::PluginRegistrar* registrar) {
    auto* plugin = new OutsideFilesPlugin(registrar);
    registrar->setMethodCallHandler(
        contract::kName,
        [plugin](const tessa::MethodCall& call, const tessa::MethodResult& result) { plugin->handle(call, result); });
}

void OutsideFilesPlugin::deliver(const QString& path) {
    // Queued before the event goes out, so a Take sent in answer to it finds the path.
    waiting().append(path);
    tessa::EventSink(contract::kEvents).send(QVariantMap{});
}

void OutsideFilesPlugin::handle(const tessa::MethodCall& call, const tessa::MethodResult& result) {
    tessa::dispatch<contract::Methods>(*this, call, result);
}

void OutsideFilesPlugin::handle(contract::Take, const tessa::Reply<QStringList>& reply) {
    // The exchange hands over the list and leaves an empty one. After two deliveries the first
    // Take may return both paths and the second an empty list.
    reply.success(std::exchange(waiting(), {}));
}

}  // namespace host
