#include "video_engine_plugin.h"

namespace host {

void VideoEnginePlugin::registerWithRegistrar(tessa::PluginRegistrar* registrar) {
    new VideoEnginePlugin(registrar);
    registrar->setMethodCallHandler(kChannel, [](const tessa::MethodCall&, const tessa::MethodResult& result) {
        result.notImplemented();
    });
}

}  // namespace host
