/*
 * Gets the documents path from the host over a method channel, unless an installed source answers
 * in its place.
 */
#include "platform/documents_directory.h"

#include <tessa/channels/documents_directory.h>
#include <tessa/engine/method_channel.h>

namespace contract = tessa::channels::documents_directory;

namespace app {

namespace {
DocumentsDirectory::Source& source() {
    static DocumentsDirectory::Source current;
    return current;
}

QCoro::Task<QString> fromPlugin() {
    static const tessa::MethodChannel channel(contract::kName);
    const QVariant path = co_await channel.invoke(contract::method::kGetApplicationDocumentsDirectory);
    // A reply that QVariant cannot turn into a string yields an empty path here, not an exception.
    co_return path.toString();
}
}  // namespace

QCoro::Task<QString> DocumentsDirectory::getApplicationDocumentsDirectory() {
    if (source()) return source()();
    return fromPlugin();
}

void DocumentsDirectory::setSource(Source s) {
    source() = std::move(s);
}

}  // namespace app
