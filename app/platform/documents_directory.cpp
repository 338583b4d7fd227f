#include "platform/documents_directory.h"

#include <tessa/engine/method_channel.h>

namespace app {

namespace {
DocumentsDirectory::Source& source() {
    static DocumentsDirectory::Source current;
    return current;
}

QCoro::Task<QString> fromPlugin() {
    static const tessa::MethodChannel channel(QStringLiteral("tessa/documents_directory"));
    const QVariant path = co_await channel.invoke(QStringLiteral("getApplicationDocumentsDirectory"));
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
