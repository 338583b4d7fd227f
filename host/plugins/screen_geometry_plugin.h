/*
 * Declares the channel handler that reports screens and the pointer; a call enters through the
 * private handle and ends in one of the public overloads.
 */
#pragma once

#include <tessa/channels/screen_geometry.h>
#include <tessa/engine/plugin_registry.h>

namespace host {

// Displays, their visible areas and the pointer position.
class ScreenGeometryPlugin : public QObject {
    Q_OBJECT
public:
    static constexpr const char* kClassName = "ScreenGeometryPlugin";

    // Creates the plugin as a child of `registrar`, which therefore has to outlive its use.
    static void registerWithRegistrar(tessa::PluginRegistrar* registrar);

    // The channel's methods (tessa/channels/screen_geometry.h).
    void handle(tessa::channels::screen_geometry::GetCursorScreenPoint, const tessa::Reply<QVariantMap>& reply);
    // Replies with the error "no-display" when there is no primary screen.
    void handle(tessa::channels::screen_geometry::GetPrimaryDisplay, const tessa::Reply<QVariantMap>& reply);
    void handle(tessa::channels::screen_geometry::GetAllDisplays, const tessa::Reply<QVariantList>& reply);

private:
    using QObject::QObject;
    void handle(const tessa::MethodCall& call, const tessa::MethodResult& result);
};

}  // namespace host
