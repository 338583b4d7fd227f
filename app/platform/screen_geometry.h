#pragma once

#include <qcoro/qcorotask.h>

#include <QList>
#include <QPoint>
#include <QRect>
#include <QString>

namespace app {

struct Display {
    QString id;
    QRect bounds;
    QRect visibleBounds;
};

// App's client of the screen geometry plug-in.
class ScreenGeometry {
public:
    static QCoro::Task<QPoint> getCursorScreenPoint();
    static QCoro::Task<Display> getPrimaryDisplay();
    static QCoro::Task<QList<Display>> getAllDisplays();
};

}  // namespace app
