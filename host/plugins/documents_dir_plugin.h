#pragma once

#include <tessa/channels/documents_directory.h>
#include <tessa/engine/plugin_registry.h>

namespace host {

// The application's documents directory: an app-private folder under the user's data
// directory, never the user's own Documents folder (the app deletes files there by name).
class DocumentsDirectoryPlugin : public QObject {
    Q_OBJECT
public:
    static constexpr const char* kClassName = "DocumentsDirectoryPlugin";

    static void registerWithRegistrar(tessa::PluginRegistrar* registrar);

    // Creates the folder when needed and returns its absolute path.
    static QString applicationDocumentsDirectory();

    // The channel's methods (tessa/channels/documents_directory.h).
    void handle(tessa::channels::documents_directory::GetApplicationDocumentsDirectory,
                const tessa::Reply<QString>& reply);

private:
    using QObject::QObject;
    void handle(const tessa::MethodCall& call, const tessa::MethodResult& result);
};

}  // namespace host
