#pragma once

// The 23 spinners with the parameters the loading overlay gives them, for the gallery, the tests
// and the drawing benchmark.

#include <QColor>
#include <functional>
#include <memory>
#include <vector>

#include "zel_loading/src/spinkit/spinkit.h"

namespace spinners_test {

struct SpinnerEntry {
    const char* member;  // the indicator type's member name
    const char* className;
    double widthFactor;  // holder width ÷ size
    std::function<app::SpinKitWidget*(QColor, double)> make;
    // Stagger of driver k's start, as a fraction of the cycle (the folding cube's 300 ms).
    double driverStagger = 0.0;
};

inline const std::vector<SpinnerEntry>& spinnerCatalogue() {
    using namespace app;
#define SPINNER(member, cls, factor, ...)                                                                 \
    SpinnerEntry {                                                                                        \
        member, #cls, factor,                                                                             \
            [](QColor c, double s) -> SpinKitWidget* { return new cls(c, s __VA_OPT__(, ) __VA_ARGS__); } \
    }
    static const std::vector<SpinnerEntry> entries = {
        SPINNER("fadingCircle", SpinKitFadingCircle, 1.0),
        SPINNER("circle", SpinKitCircle, 1.0),
        SPINNER("threeBounce", SpinKitThreeBounce, 2.0),
        SPINNER("chasingDots", SpinKitChasingDots, 1.0),
        SPINNER("wave", SpinKitWave, 1.25, 6, SpinKitWaveType::start),
        SPINNER("wanderingCubes", SpinKitWanderingCubes, 1.0, BoxShape::rectangle, 30.0),
        SPINNER("rotatingPlain", SpinKitRotatingPlain, 1.0),
        SPINNER("doubleBounce", SpinKitDoubleBounce, 1.0),
        SPINNER("fadingFour", SpinKitFadingFour, 1.0, BoxShape::circle),
        SPINNER("fadingCube", SpinKitFadingCube, 1.0),
        SPINNER("pulse", SpinKitPulse, 1.0),
        SPINNER("cubeGrid", SpinKitCubeGrid, 1.0),
        SPINNER("rotatingCircle", SpinKitRotatingCircle, 1.0),
        [] {
            auto e = SPINNER("foldingCube", SpinKitFoldingCube, 1.0);
            e.driverStagger = 300.0 / 2400.0;
            return e;
        }(),
        SPINNER("pumpingHeart", SpinKitPumpingHeart, 1.0),
        SPINNER("dualRing", SpinKitDualRing, 1.0, 4.0),
        SPINNER("hourGlass", SpinKitHourGlass, 1.0),
        SPINNER("pouringHourGlass", SpinKitPouringHourGlass, 1.0),
        SPINNER("fadingGrid", SpinKitFadingGrid, 1.0, BoxShape::circle),
        SPINNER("ring", SpinKitRing, 1.0, 4.0),
        SPINNER("ripple", SpinKitRipple, 1.0, 6.0),
        SPINNER("spinningCircle", SpinKitSpinningCircle, 1.0, BoxShape::circle),
        SPINNER("squareCircle", SpinKitSquareCircle, 1.0),
    };
#undef SPINNER
    return entries;
}

// Puts every driver of the spinner at the moment t (0…1) of its cycle; staggered drivers that
// have not started yet stay at 0.
inline void setMoment(app::SpinKitWidget& spinner, const SpinnerEntry& entry, double t) {
    const auto& controllers = spinner.controllers();
    for (size_t k = 0; k < controllers.size(); ++k) {
        const double value = t - entry.driverStagger * double(k);
        controllers[k]->setValue(value < 0.0 ? 0.0 : value);
    }
}

}  // namespace spinners_test
