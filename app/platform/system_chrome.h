#pragma once

#include <qcoro/qcorotask.h>

#include <QColor>
#include <QList>
#include <optional>

namespace app {

struct SystemUiOverlayStyle {
    std::optional<QColor> statusBarColor;
};

enum class DeviceOrientation { portraitUp, portraitDown, landscapeLeft, landscapeRight };

// System chrome requests. A desktop window has no status bar, and no plug-in handles
// device orientation: both requests have no effect.
class SystemChrome {
public:
    static void setSystemUIOverlayStyle(const SystemUiOverlayStyle& style);
    // Sent on a channel nobody handles; the not-implemented error is swallowed.
    static QCoro::Task<> setPreferredOrientations(QList<DeviceOrientation> orientations);
};

}  // namespace app
