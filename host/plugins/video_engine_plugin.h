#pragma once

#include <tessa/engine/plugin_registry.h>

namespace host {

// Placeholder until the video engine lands: registers the channel, answers nothing.
class VideoEnginePlugin : public QObject {
    Q_OBJECT
public:
    static constexpr const char* kClassName = "VideoEnginePlugin";
    static constexpr const char* kChannel = "tessa/video_engine";

    static void registerWithRegistrar(tessa::PluginRegistrar* registrar);

private:
    using QObject::QObject;
};

}  // namespace host
