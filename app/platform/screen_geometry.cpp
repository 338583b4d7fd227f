#include "platform/screen_geometry.h"

#include <tessa/engine/method_channel.h>

namespace app {

namespace {
const tessa::MethodChannel& channel() {
    static const tessa::MethodChannel channel(QStringLiteral("tessa/screen_geometry"));
    return channel;
}

QRect toRect(const QVariant& value) {
    const QVariantMap map = value.toMap();
    return QRect(map.value("x").toInt(), map.value("y").toInt(), map.value("width").toInt(),
                 map.value("height").toInt());
}

Display toDisplay(const QVariant& value) {
    const QVariantMap map = value.toMap();
    return Display{map.value("id").toString(), toRect(map.value("bounds")), toRect(map.value("visibleBounds"))};
}
}  // namespace

QCoro::Task<QPoint> ScreenGeometry::getCursorScreenPoint() {
    const QVariantMap point = (co_await channel().invoke(QStringLiteral("getCursorScreenPoint"))).toMap();
    co_return QPoint(point.value("x").toInt(), point.value("y").toInt());
}

QCoro::Task<Display> ScreenGeometry::getPrimaryDisplay() {
    co_return toDisplay(co_await channel().invoke(QStringLiteral("getPrimaryDisplay")));
}

QCoro::Task<QList<Display>> ScreenGeometry::getAllDisplays() {
    QList<Display> displays;
    for (const QVariant& value : (co_await channel().invoke(QStringLiteral("getAllDisplays"))).toList())
        displays << toDisplay(value);
    co_return displays;
}

}  // namespace app
