// The selection table of the spinner holder: which spinner each indicator type shows.
#include "zel_loading/src/spinkit/spinkit.h"
#include "zel_loading/src/theme.h"
#include "zel_loading/src/widgets/indicator.h"

namespace app {

using std::chrono::milliseconds;

// The lambdas capture nothing, so each converts to the plain function pointer `make`; a parameter
// beyond colour and size must be a constant or be looked up inside the lambda. Picking a row
// creates no widget. `make` returns the spinner without a parent, and
// LoadingIndicatorState::build() then parents, sizes and shows it.
IndicatorSelection indicatorSelection(EasyLoadingIndicatorType type) {
    using T = EasyLoadingIndicatorType;
    // Without a default label, a compiler that warns about unhandled enumerators can point at a
    // type added without a row.
    switch (type) {
        case T::fadingCircle:
            return {[](QColor c, double s) -> QWidget* { return new SpinKitFadingCircle(c, s, milliseconds(1200)); },
                    1.0};
        case T::circle:
            return {[](QColor c, double s) -> QWidget* { return new SpinKitCircle(c, s, milliseconds(1200)); }, 1.0};
        // The widest row: at a size of 40 the holder may take 2.0 * 40 = 80 pixels, plus the
        // spinner's overflow on both sides. The factor limits the width only; the height stays the
        // spinner's own hint.
        case T::threeBounce:
            return {[](QColor c, double s) -> QWidget* { return new SpinKitThreeBounce(c, s, milliseconds(1400)); },
                    2.0};
        case T::chasingDots:
            return {[](QColor c, double s) -> QWidget* { return new SpinKitChasingDots(c, s, milliseconds(2000)); },
                    1.0};
        // LoadingIndicatorState::sizeHint() rounds the limit up, so with no overflow a size of 30
        // gives 1.25 * 30 = 37.5, hence 38 pixels.
        case T::wave:
            return {[](QColor c, double s) -> QWidget* {
                        return new SpinKitWave(c, s, 6, SpinKitWaveType::start, milliseconds(1200));
                    },
                    1.25};
        // The 30.0 is fixed and does not follow `s`, so another indicator size leaves this
        // argument unchanged.
        case T::wanderingCubes:
            return {[](QColor c, double s) -> QWidget* {
                        return new SpinKitWanderingCubes(c, s, BoxShape::rectangle, 30.0, milliseconds(1800));
                    },
                    1.0};
        case T::rotatingPlain:
            return {[](QColor c, double s) -> QWidget* { return new SpinKitRotatingPlain(c, s, milliseconds(1200)); },
                    1.0};
        case T::doubleBounce:
            return {[](QColor c, double s) -> QWidget* { return new SpinKitDoubleBounce(c, s, milliseconds(2000)); },
                    1.0};
        case T::fadingFour:
            return {[](QColor c, double s) -> QWidget* {
                        return new SpinKitFadingFour(c, s, BoxShape::circle, milliseconds(1200));
                    },
                    1.0};
        case T::fadingCube:
            return {[](QColor c, double s) -> QWidget* { return new SpinKitFadingCube(c, s, milliseconds(2400)); },
                    1.0};
        case T::pulse:
            return {[](QColor c, double s) -> QWidget* { return new SpinKitPulse(c, s, milliseconds(1000)); }, 1.0};
        case T::cubeGrid:
            return {[](QColor c, double s) -> QWidget* { return new SpinKitCubeGrid(c, s, milliseconds(1200)); }, 1.0};
        case T::rotatingCircle:
            return {[](QColor c, double s) -> QWidget* { return new SpinKitRotatingCircle(c, s, milliseconds(1200)); },
                    1.0};
        case T::foldingCube:
            return {[](QColor c, double s) -> QWidget* { return new SpinKitFoldingCube(c, s, milliseconds(2400)); },
                    1.0};
        case T::pumpingHeart:
            return {[](QColor c, double s) -> QWidget* { return new SpinKitPumpingHeart(c, s, milliseconds(2400)); },
                    1.0};
        // The line width is read when `make` runs, not when the row is picked, so a changed
        // setting reaches the next spinner built.
        case T::dualRing:
            return {[](QColor c, double s) -> QWidget* {
                        return new SpinKitDualRing(c, s, EasyLoadingTheme::lineWidth(), milliseconds(1200));
                    },
                    1.0};
        case T::hourGlass:
            return {[](QColor c, double s) -> QWidget* { return new SpinKitHourGlass(c, s, milliseconds(1200)); }, 1.0};
        case T::pouringHourGlass:
            return {
                [](QColor c, double s) -> QWidget* { return new SpinKitPouringHourGlass(c, s, milliseconds(2400)); },
                1.0};
        case T::fadingGrid:
            return {[](QColor c, double s) -> QWidget* {
                        return new SpinKitFadingGrid(c, s, BoxShape::circle, milliseconds(1200));
                    },
                    1.0};
        case T::ring:
            return {[](QColor c, double s) -> QWidget* {
                        return new SpinKitRing(c, s, EasyLoadingTheme::lineWidth(), milliseconds(1200));
                    },
                    1.0};
        // Like the 30.0 of wanderingCubes, 6.0 stays the same at every size.
        case T::ripple:
            return {[](QColor c, double s) -> QWidget* { return new SpinKitRipple(c, s, 6.0, milliseconds(1800)); },
                    1.0};
        case T::spinningCircle:
            return {[](QColor c, double s) -> QWidget* {
                        return new SpinKitSpinningCircle(c, s, BoxShape::circle, milliseconds(1200));
                    },
                    1.0};
        // The shortest cycle in the table, 500 ms; the next shortest is pulse with 1000 ms.
        case T::squareCircle:
            return {[](QColor c, double s) -> QWidget* { return new SpinKitSquareCircle(c, s, milliseconds(500)); },
                    1.0};
    }
    // Reached only when `type` holds a value that matches no case, such as an integer cast to the
    // enum. The recursion ends after one step because fadingCircle has its own row; removing that
    // row would make this call itself without end.
    return indicatorSelection(T::fadingCircle);
}

}  // namespace app
