#pragma once

namespace tessa {
class PluginRegistry;
}

namespace host {

// Registers the native plug-ins, in this order, each under its own class name.
void RegisterGeneratedPlugins(tessa::PluginRegistry* registry);

}  // namespace host
