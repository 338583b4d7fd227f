#include "tessa/engine/plugin_registry.h"

namespace tessa {

PluginRegistrar::PluginRegistrar(QString key, QWidget* view, QObject* parent)
    : QObject(parent), _key(std::move(key)), _view(view) {}

PluginRegistrar::~PluginRegistrar() {
    // The handlers reach into this registrar's plug-ins, which go with it (its children):
    // calls from now on find no handler instead of a destroyed plug-in.
    ChannelRegistry::instance().removeHandlers(this);
}

void PluginRegistrar::setMethodCallHandler(const QString& channel, MethodCallHandler handler) {
    ChannelRegistry::instance().setHandler(channel, std::move(handler), this);
}

}  // namespace tessa
