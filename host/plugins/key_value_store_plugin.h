#pragma once

#include <tessa/engine/plugin_registry.h>

namespace host {

// Placeholder until the persistent store lands: registers the channel, answers nothing.
class KeyValueStorePlugin : public QObject {
    Q_OBJECT
public:
    static constexpr const char* kClassName = "KeyValueStorePlugin";
    static constexpr const char* kChannel = "tessa/key_value_store";

    static void registerWithRegistrar(tessa::PluginRegistrar* registrar);

private:
    using QObject::QObject;
};

}  // namespace host
