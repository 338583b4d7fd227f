/*
 * Ignores the overlay style and sends the orientations to a channel whose missing handler counts
 * as success; other errors still reach the caller.
 */
#include "platform/system_chrome.h"

#include <tessa/channels/device_orientation.h>

namespace contract = tessa::channels::device_orientation;

namespace app {

void SystemChrome::setSystemUIOverlayStyle(const SystemUiOverlayStyle&) {}

QCoro::Task<> SystemChrome::setPreferredOrientations(QList<DeviceOrientation> orientations) {
    QVariantList names;
    // Each orientation travels as its position in the enum, landscapeLeft as 2, so reordering
    // DeviceOrientation changes the message.
    for (DeviceOrientation o : orientations) names << int(o);
    try {
        co_await contract::SetPreferredOrientations::call(tessa::MethodChannel(contract::kName), names);
    } catch (const tessa::MissingPluginError&) {
        // The desktop has no orientation to set.
    }
}

}  // namespace app
