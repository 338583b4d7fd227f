/*
 * Asks the installed source anew on each call, falling back to Qt's current local time.
 */
#include "platform/clock.h"

namespace app {

namespace {
Clock::Source& source() {
    static Clock::Source current;
    return current;
}
}  // namespace

QDateTime Clock::now() {
    return source() ? source()() : QDateTime::currentDateTime();
}

void Clock::setSource(Source s) {
    source() = std::move(s);
}

}  // namespace app
