#include "platform/system_chrome.h"

#include <tessa/engine/method_channel.h>

namespace app {

void SystemChrome::setSystemUIOverlayStyle(const SystemUiOverlayStyle&) {}

QCoro::Task<> SystemChrome::setPreferredOrientations(QList<DeviceOrientation> orientations) {
    static const tessa::MethodChannel channel(QStringLiteral("tessa/device_orientation"));
    QVariantList names;
    for (DeviceOrientation o : orientations) names << int(o);
    try {
        co_await channel.invoke(QStringLiteral("setPreferredOrientations"), names);
    } catch (const tessa::MissingPluginError&) {
        // The desktop has no orientation to set.
    }
}

}  // namespace app
