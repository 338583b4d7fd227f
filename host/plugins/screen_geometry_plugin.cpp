/*
 * Answers questions about the pointer and the screens by asking Qt anew on each call and turning
 * the result into maps under the channel's keys. Nothing is cached, so a screen plugged in or
 * rearranged shows up in the next answer.
 */
#include "screen_geometry_plugin.h"

#include <tessa/channels/screen_geometry.h>

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>

namespace contract = tessa::channels::screen_geometry;

namespace host {

namespace {
// Sends a corner and a size, not two corners: a screen right of a 1920 wide one may give x 1920
// and width 1920.
QVariantMap rectToMap(const QRect& rect) {
    return {{contract::key::kX, rect.x()},
            {contract::key::kY, rect.y()},
            {contract::key::kWidth, rect.width()},
            {contract::key::kHeight, rect.height()}};
}

// `screen` must not be null. Bounds cover the whole screen, visible bounds leave out what the
// desktop reserves, such as panels; the name serves as both id and display name.
QVariantMap displayToMap(const QScreen* screen) {
    return {{contract::key::kId, screen->name()},
            {contract::key::kDisplayName, screen->name()},
            {contract::key::kBounds, rectToMap(screen->geometry())},
            {contract::key::kVisibleBounds, rectToMap(screen->availableGeometry())},
            {contract::key::kScaleFactor, screen->devicePixelRatio()}};
}
}  // namespace

void ScreenGeometryPlugin::registerWithRegistrar(tessa::PluginRegistrar* registrar) {
    auto* plugin = new ScreenGeometryPlugin(registrar);
    registrar->setMethodCallHandler(
        contract::kName,
        [plugin](const tessa::MethodCall& call, const tessa::MethodResult& result) { plugin->handle(call, result); });
}

void ScreenGeometryPlugin::handle(const tessa::MethodCall& call, const tessa::MethodResult& result) {
    tessa::dispatch<contract::Methods>(*this, call, result);
}

void ScreenGeometryPlugin::handle(contract::GetCursorScreenPoint, const tessa::Reply<QVariantMap>& reply) {
    const QPoint point = QCursor::pos();
    reply.success(QVariantMap{{contract::key::kX, point.x()}, {contract::key::kY, point.y()}});
}

void ScreenGeometryPlugin::handle(contract::GetPrimaryDisplay, const tessa::Reply<QVariantMap>& reply) {
    const QScreen* screen = QGuiApplication::primaryScreen();
    // Qt gives null when there is no screen, and displayToMap would dereference it.
    if (!screen) {
        reply.error(QStringLiteral("no-display"), QStringLiteral("no display is connected"));
        return;
    }
    reply.success(displayToMap(screen));
}

void ScreenGeometryPlugin::handle(contract::GetAllDisplays, const tessa::Reply<QVariantList>& reply) {
    // Without screens the reply is an empty list and not an error.
    QVariantList displays;
    for (const QScreen* screen : QGuiApplication::screens()) displays << displayToMap(screen);
    reply.success(displays);
}

}  // namespace host
