#pragma once

#include <tessa/channels/outside_files.h>
#include <tessa/engine/plugin_registry.h>

#include <QStringList>

namespace host {

// Files handed over by a later start of the program, kept until App takes them.
class OutsideFilesPlugin : public QObject {
    Q_OBJECT
public:
    static constexpr const char* kClassName = "OutsideFilesPlugin";

    static void registerWithRegistrar(tessa::PluginRegistrar* registrar);

    // Keeps `path` for App and tells it that files wait. UI thread only.
    static void deliver(const QString& path);

    // The channel's methods (tessa/channels/outside_files.h).
    void handle(tessa::channels::outside_files::Take, const tessa::Reply<QStringList>& reply);

private:
    using QObject::QObject;
    void handle(const tessa::MethodCall& call, const tessa::MethodResult& result);
};

}  // namespace host
