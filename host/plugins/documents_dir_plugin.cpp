#include "documents_dir_plugin.h"

#include <QDir>
#include <QStandardPaths>

namespace host {

void DocumentsDirectoryPlugin::registerWithRegistrar(tessa::PluginRegistrar* registrar) {
    auto* plugin = new DocumentsDirectoryPlugin(registrar);
    registrar->setMethodCallHandler(
        kChannel,
        [plugin](const tessa::MethodCall& call, const tessa::MethodResult& result) { plugin->handle(call, result); });
}

QString DocumentsDirectoryPlugin::applicationDocumentsDirectory() {
    const QString path =
        QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/Documents");
    QDir().mkpath(path);
    return path;
}

void DocumentsDirectoryPlugin::handle(const tessa::MethodCall& call, const tessa::MethodResult& result) {
    if (call.method == QLatin1String("getApplicationDocumentsDirectory")) {
        const QString path = applicationDocumentsDirectory();
        if (!QDir(path).exists()) {
            result.error(QStringLiteral("documents-directory"), QStringLiteral("cannot create ") + path);
            return;
        }
        result.success(path);
        return;
    }
    result.notImplemented();
}

}  // namespace host
