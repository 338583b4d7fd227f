#pragma once

#include <QDateTime>
#include <functional>

namespace app {

// The local time, replaceable by tests.
class Clock {
public:
    using Source = std::function<QDateTime()>;

    static QDateTime now();
    // An empty source restores the system clock.
    static void setSource(Source source);
};

}  // namespace app
