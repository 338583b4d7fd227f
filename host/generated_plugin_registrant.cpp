/*
 * Connects the native plug-ins to the engine. For each plug-in class, a template asks the registry
 * for the registrar under that class's name and passes it to the class's static registration
 * function.
 */
#include "generated_plugin_registrant.h"

#include <tessa/engine/plugin_registry.h>

#include "documents_dir_plugin.h"
#include "key_value_store_plugin.h"
#include "outside_files_plugin.h"
#include "screen_geometry_plugin.h"
#include "speech_activity_plugin.h"
#include "sqlite_plugin.h"
#include "video_engine_plugin.h"
#include "window_control_plugin.h"

namespace host {

namespace {
// A plug-in class needs a static kClassName and a static registerWithRegistrar; a class lacking
// either does not compile here.
template <typename Plugin>
void registerPlugin(tessa::PluginRegistry* registry) {
    Plugin::registerWithRegistrar(registry->registrarForPlugin(Plugin::kClassName));
}
}  // namespace

void RegisterGeneratedPlugins(tessa::PluginRegistry* registry) {
    registerPlugin<DocumentsDirectoryPlugin>(registry);
    registerPlugin<ScreenGeometryPlugin>(registry);
    registerPlugin<KeyValueStorePlugin>(registry);
    registerPlugin<OutsideFilesPlugin>(registry);
    registerPlugin<SqlitePlugin>(registry);
    registerPlugin<VideoEnginePlugin>(registry);
    registerPlugin<WindowControlPlugin>(registry);
    registerPlugin<SpeechActivityPlugin>(registry);
}

}  // namespace host
