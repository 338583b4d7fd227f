/*
 * Asks the host for the pointer position and the displays, and turns the loosely typed maps it
 * answers into Qt and Display values. The three queries share one method channel, and both display
 * queries build their result through toDisplay. No answer is kept, so each call asks the host
 * again, and a failed call reaches the awaiting caller as an exception.
 */
#include "platform/screen_geometry.h"

#include <tessa/channels/screen_geometry.h>
#include <tessa/engine/method_channel.h>

namespace contract = tessa::channels::screen_geometry;

namespace app {

namespace {
const tessa::MethodChannel& channel() {
    static const tessa::MethodChannel channel(contract::kName);
    return channel;
}

// An entry that is missing or not a number reads as 0, so an empty map gives a rectangle without
// area instead of an error.
QRect toRect(const QVariant& value) {
    const QVariantMap map = value.toMap();
    return QRect(map.value(contract::key::kX).toInt(), map.value(contract::key::kY).toInt(),
                 map.value(contract::key::kWidth).toInt(), map.value(contract::key::kHeight).toInt());
}

Display toDisplay(const QVariant& value) {
    const QVariantMap map = value.toMap();
    return Display{map.value(contract::key::kId).toString(), toRect(map.value(contract::key::kBounds)),
                   toRect(map.value(contract::key::kVisibleBounds))};
}
}  // namespace

QCoro::Task<QPoint> ScreenGeometry::getCursorScreenPoint() {
    const QVariantMap point = co_await contract::GetCursorScreenPoint::call(channel());
    co_return QPoint(point.value(contract::key::kX).toInt(), point.value(contract::key::kY).toInt());
}

QCoro::Task<Display> ScreenGeometry::getPrimaryDisplay() {
    co_return toDisplay(co_await contract::GetPrimaryDisplay::call(channel()));
}

QCoro::Task<QList<Display>> ScreenGeometry::getAllDisplays() {
    QList<Display> displays;
    for (const QVariant& value : co_await contract::GetAllDisplays::call(channel())) displays << toDisplay(value);
    co_return displays;
}

}  // namespace app
