/*
 * Sends the preferred orientations to the host as a list of integers and ignores overlay styles
 * altogether.
 */
#include "platform/system_chrome.h"

#include <tessa/channels/device_orientation.h>
#include <tessa/engine/method_channel.h>

namespace contract = tessa::channels::device_orientation;

namespace app {

void SystemChrome::setSystemUIOverlayStyle(const SystemUiOverlayStyle&) {}

QCoro::Task<> SystemChrome::setPreferredOrientations(QList<DeviceOrientation> orientations) {
    static const tessa::MethodChannel channel(contract::kName);
    QVariantList names;
    // Each value goes out as its enumerator's position, landscapeLeft as 2, so reordering the enum
    // changes what is sent.
    for (DeviceOrientation o : orientations) names << int(o);
    try {
        co_await channel.invoke(contract::method::kSetPreferredOrientations, names);
    } catch (const tessa::MissingPluginError&) {
        // The desktop has no orientation to set.
    }
}

}  // namespace app
