/*
 * Answers App's request for its documents directory. A call from the channel goes through the
 * private handle to the typed one, which creates the folder if needed and replies with its path or
 * an error.
 */
#include "documents_dir_plugin.h"

#include <tessa/channels/documents_directory.h>

#include <QDir>
#include <QStandardPaths>

namespace contract = tessa::channels::documents_directory;

namespace host {

void DocumentsDirectoryPlugin::registerWithRegistrar(tessa::PluginRegistrar* registrar) {
    // The registrar becomes the QObject parent and so deletes the plug-in; the handler below keeps
    // only a plain pointer.
    auto* plugin = new DocumentsDirectoryPlugin(registrar);
    registrar->setMethodCallHandler(
        contract::kName,
        [plugin](const tessa::MethodCall& call, const tessa::MethodResult& result) { plugin->handle(call, result); });
}

QString DocumentsDirectoryPlugin::applicationDocumentsDirectory() {
    const QString path =
        QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/Documents");
    // The result is not passed on, so the typed handle looks for the folder itself before it
    // reports success.
    QDir().mkpath(path);
    return path;
}

void DocumentsDirectoryPlugin::handle(const tessa::MethodCall& call, const tessa::MethodResult& result) {
    tessa::dispatch<contract::Methods>(*this, call, result);
}

void DocumentsDirectoryPlugin::handle(contract::GetApplicationDocumentsDirectory, const tessa::Reply<QString>& reply) {
    const QString path = applicationDocumentsDirectory();
    if (!QDir(path).exists()) {
        reply.error(QStringLiteral("documents-directory"), QStringLiteral("cannot create ") + path);
        return;
    }
    reply.success(path);
}

}  // namespace host
