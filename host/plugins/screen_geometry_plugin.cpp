/*
 * Answers each call with a fresh reading of Qt's screen and cursor state, turned into plain maps
 * for the channel. Nothing is cached, so a display plugged in or moved shows up in the next
 * answer.
 */
#include "screen_geometry_plugin.h"

#include <tessa/channels/screen_geometry.h>

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>

namespace contract = tessa::channels::screen_geometry;

namespace host {

namespace {
// The position is in desktop coordinates: a screen to the right of a 1920 wide one at the origin
// starts at x 1920.
QVariantMap rectToMap(const QRect& rect) {
    return {{contract::key::kX, rect.x()},
            {contract::key::kY, rect.y()},
            {contract::key::kWidth, rect.width()},
            {contract::key::kHeight, rect.height()}};
}

QVariantMap displayToMap(const QScreen* screen) {
    // The screen's name serves as both id and display name. The visible bounds leave out areas the
    // window system reserves, such as panels.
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
    if (call.method == contract::method::kGetCursorScreenPoint) {
        const QPoint point = QCursor::pos();
        result.success(QVariantMap{{contract::key::kX, point.x()}, {contract::key::kY, point.y()}});
    } else if (call.method == contract::method::kGetPrimaryDisplay) {
        const QScreen* screen = QGuiApplication::primaryScreen();
        // Qt returns null when no screen is connected. The list call below answers the same
        // situation with an empty list instead of an error.
        if (!screen) {
            result.error(QStringLiteral("no-display"), QStringLiteral("no display is connected"));
            return;
        }
        result.success(displayToMap(screen));
    } else if (call.method == contract::method::kGetAllDisplays) {
        QVariantList displays;
        for (const QScreen* screen : QGuiApplication::screens()) displays << displayToMap(screen);
        result.success(displays);
    } else {
        result.notImplemented();
    }
}

}  // namespace host
