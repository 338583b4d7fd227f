#pragma once

// What every end-to-end test starts from: a private display, a home folder of its own, the folder
// its screenshots go to, and the hour of the day it runs at. The page is white by day (07:00 to
// 17:59) and black by night, so every test runs at both: a test that holds only at one hour
// would pass or fail with the hour the suite happens to run at.
#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>
#include <ostream>
#include <string>

#include "e2e_harness.h"

namespace e2e {

enum class Daylight { day, night };

class EndToEndTest : public ::testing::TestWithParam<Daylight> {
protected:
    QTemporaryDir home;
    XDisplay display;

    void SetUp() override {
        ASSERT_TRUE(display.ok()) << "no Xvfb";
        QDir().mkpath(QStringLiteral(E2E_SCREENSHOT_DIR));
    }

    // Midday and the middle of the night: an hour that ticks over during the test stays on the
    // same side.
    int localHour() const { return GetParam() == Daylight::day ? 12 : 2; }
    QString daylight() const { return GetParam() == Daylight::day ? QStringLiteral("day") : QStringLiteral("night"); }
    // Saves the screen as `name`-day.png or `name`-night.png in the screenshot folder.
    bool screenshot(const QString& name) const {
        return display.screenshot(QStringLiteral(E2E_SCREENSHOT_DIR "/") + name + QLatin1Char('-') + daylight() +
                                  QStringLiteral(".png"));
    }
};

inline void PrintTo(Daylight daylight, std::ostream* out) {
    *out << (daylight == Daylight::day ? "day" : "night");
}

inline std::string daylightName(const ::testing::TestParamInfo<Daylight>& info) {
    return info.param == Daylight::day ? "Day" : "Night";
}

}  // namespace e2e

// Runs every test of `Suite` once by day and once by night.
#define E2E_AT_ANY_HOUR(Suite)                                                                              \
    INSTANTIATE_TEST_SUITE_P(AtAnyHour, Suite, ::testing::Values(e2e::Daylight::day, e2e::Daylight::night), \
                             e2e::daylightName)
