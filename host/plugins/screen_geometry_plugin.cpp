#include "screen_geometry_plugin.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>

namespace host {

namespace {
QVariantMap rectToMap(const QRect& rect) {
    return {{"x", rect.x()}, {"y", rect.y()}, {"width", rect.width()}, {"height", rect.height()}};
}

QVariantMap displayToMap(const QScreen* screen) {
    return {{"id", screen->name()},
            {"name", screen->name()},
            {"bounds", rectToMap(screen->geometry())},
            {"visibleBounds", rectToMap(screen->availableGeometry())},
            {"scaleFactor", screen->devicePixelRatio()}};
}
}  // namespace

void ScreenGeometryPlugin::registerWithRegistrar(tessa::PluginRegistrar* registrar) {
    auto* plugin = new ScreenGeometryPlugin(registrar);
    registrar->setMethodCallHandler(
        kChannel,
        [plugin](const tessa::MethodCall& call, const tessa::MethodResult& result) { plugin->handle(call, result); });
}

void ScreenGeometryPlugin::handle(const tessa::MethodCall& call, const tessa::MethodResult& result) {
    if (call.method == QLatin1String("getCursorScreenPoint")) {
        const QPoint point = QCursor::pos();
        result.success(QVariantMap{{"x", point.x()}, {"y", point.y()}});
    } else if (call.method == QLatin1String("getPrimaryDisplay")) {
        const QScreen* screen = QGuiApplication::primaryScreen();
        if (!screen) {
            result.error(QStringLiteral("no-display"), QStringLiteral("no display is connected"));
            return;
        }
        result.success(displayToMap(screen));
    } else if (call.method == QLatin1String("getAllDisplays")) {
        QVariantList displays;
        for (const QScreen* screen : QGuiApplication::screens()) displays << displayToMap(screen);
        result.success(displays);
    } else {
        result.notImplemented();
    }
}

}  // namespace host
