#include "platform/documents_directory.h"

#include <tessa/channels/documents_directory.h>

namespace contract = tessa::channels::documents_directory;

namespace app {

namespace {
DocumentsDirectory::Source& source() {
    static DocumentsDirectory::Source current;
    return current;
}

QCoro::Task<QString> fromPlugin() {
    co_return co_await contract::GetApplicationDocumentsDirectory::call(tessa::MethodChannel(contract::kName));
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
