#include "key_value_store_plugin.h"

namespace host {

void KeyValueStorePlugin::registerWithRegistrar(tessa::PluginRegistrar* registrar) {
    new KeyValueStorePlugin(registrar);
    registrar->setMethodCallHandler(kChannel, [](const tessa::MethodCall&, const tessa::MethodResult& result) {
        result.notImplemented();
    });
}

}  // namespace host
