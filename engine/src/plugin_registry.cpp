#include "tessa/engine/plugin_registry.h"

namespace tessa {

PluginRegistrar::PluginRegistrar(QString key, QWidget* view, QObject* parent)
    : QObject(parent), _key(std::move(key)), _view(view) {}

void PluginRegistrar::setMethodCallHandler(const QString& channel, MethodCallHandler handler) {
    ChannelRegistry::instance().setHandler(channel, std::move(handler));
}

}  // namespace tessa
