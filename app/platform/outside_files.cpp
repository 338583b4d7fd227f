/*
 * Client side of one method channel and one event stream: an event signals that files wait, and
 * take() then fetches them.
 */
#include "platform/outside_files.h"

#include <tessa/channels/outside_files.h>
#include <tessa/engine/event_stream.h>
#include <tessa/engine/method_channel.h>

namespace contract = tessa::channels::outside_files;

namespace app {

QCoro::Task<QStringList> OutsideFiles::take() {
    static const tessa::MethodChannel channel(contract::kName);
    try {
        const QVariant files = co_await channel.invoke(contract::method::kTake);
        co_return files.toStringList();
    } catch (...) {
        // Any failure ends here, so a caller cannot tell a failed call from an empty list.
        co_return QStringList();
    }
}

void OutsideFiles::listen(QObject* context, std::function<void()> waiting) {
    tessa::EventStream(contract::kEvents).listen(context, [waiting = std::move(waiting)](const QVariant&) {
        waiting();
    });
}

}  // namespace app
