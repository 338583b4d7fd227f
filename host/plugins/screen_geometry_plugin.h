#pragma once

#include <tessa/engine/plugin_registry.h>

namespace host {

// Displays, their visible areas and the pointer position.
class ScreenGeometryPlugin : public QObject {
    Q_OBJECT
public:
    static constexpr const char* kClassName = "ScreenGeometryPlugin";

    static void registerWithRegistrar(tessa::PluginRegistrar* registrar);

private:
    using QObject::QObject;
    void handle(const tessa::MethodCall& call, const tessa::MethodResult& result);
};

}  // namespace host
