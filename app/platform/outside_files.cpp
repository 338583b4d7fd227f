/*
 * Drains the host's list of handed-over files in one call and forwards its events as a bare signal
 * to make that call.
 */
#include "platform/outside_files.h"

#include <tessa/channels/outside_files.h>
#include <tessa/engine/event_stream.h>

namespace contract = tessa::channels::outside_files;

namespace app {

QCoro::Task<QStringList> OutsideFiles::take() {
    try {
        co_return co_await contract::Take::call(tessa::MethodChannel(contract::kName));
    } catch (...) {
        // Any exception ends here as an empty list, so the caller sees the same result as when no
        // file waits.
        co_return QStringList();
    }
}

void OutsideFiles::listen(QObject* context, std::function<void()> waiting) {
    tessa::EventStream(contract::kEvents).listen(context, [waiting = std::move(waiting)](const QVariant&) {
        waiting();
    });
}

}  // namespace app
