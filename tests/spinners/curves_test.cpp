/*
 * Checks the easing curves and the tweens that turn their output into values. Curves are sampled
 * on their own first, then inside an Interval, and finally chained under tweens, so a broken curve
 * can also fail the later tests. The chaining tests take some expected values from the curve
 * itself, which keeps them independent of its exact shape.
 */
#include "toolkit/curves.h"

#include <gtest/gtest.h>

#include "toolkit/tween.h"

using namespace toolkit;

namespace {

TEST(CurvesTest, CubicBeziersMatchTheirControlPoints) {
    struct Case {
        const char* name;
        CurvePtr curve;
        double t, expected;
    };
    // Reference values of the standard easing curves.
    const Case cases[] = {
        {"linear", Curves::linear(), 0.3, 0.3},
        {"easeIn", Curves::easeIn(), 0.5, 0.3153},
        {"easeOut", Curves::easeOut(), 0.5, 0.6847},
        {"easeInOut", Curves::easeInOut(), 0.5, 0.5},
        {"easeInOut", Curves::easeInOut(), 0.25, 0.1291},
        {"easeInOutCubic", Curves::easeInOutCubic(), 0.5, 0.5},
        {"fastOutSlowIn", Curves::fastOutSlowIn(), 0.5, 0.7756},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(c.curve->transform(c.t), c.expected, 0.02);
        // The end points must be exact, while the samples between them may be off by 0.02.
        EXPECT_DOUBLE_EQ(c.curve->transform(0.0), 0.0);
        EXPECT_DOUBLE_EQ(c.curve->transform(1.0), 1.0);
        // Out-of-range progress is clamped, never extrapolated.
        EXPECT_DOUBLE_EQ(c.curve->transform(-0.5), 0.0);
        EXPECT_DOUBLE_EQ(c.curve->transform(1.5), 1.0);
        double previous = 0.0;
        for (int i = 1; i <= 100; ++i) {
            const double v = c.curve->transform(i / 100.0);
            // The 1e-9 slack lets rounding pass; a larger drop means that the curve runs
            // backwards.
            EXPECT_GE(v, previous - 1e-9);
            previous = v;
        }
    }
    // Exact points of the Béziers at the parameter s = 0.5.
    EXPECT_NEAR(Curves::fastOutSlowIn()->transform(0.35), 0.5, 1e-6);
    // With control points (0.42, 0) and (1, 1), x = 0.375 * 0.42 + 0.375 + 0.125 = 0.6575 and y =
    // 0.375 + 0.125 = 0.5.
    EXPECT_NEAR(Curves::easeIn()->transform(0.6575), 0.5, 1e-6);
}

TEST(CurvesTest, IntervalClampsAndAppliesItsCurve) {
    const Interval interval(0.25, 0.75, Curves::easeIn());
    EXPECT_DOUBLE_EQ(interval.transform(0.0), 0.0);
    EXPECT_DOUBLE_EQ(interval.transform(0.25), 0.0);
    // 0.5 lies halfway between 0.25 and 0.75, so the inner curve gets (0.5 - 0.25) / 0.5 = 0.5.
    EXPECT_NEAR(interval.transform(0.5), Curves::easeIn()->transform(0.5), 1e-12);
    EXPECT_DOUBLE_EQ(interval.transform(0.75), 1.0);
    EXPECT_DOUBLE_EQ(interval.transform(1.0), 1.0);
}

TEST(TweenTest, TweensChainedToCurves) {
    EXPECT_DOUBLE_EQ(Tween<double>(-1.0, 1.0).transform(0.25), -0.5);
    const auto travel = curvedTween(0.0, 30.0, std::make_shared<Interval>(0.0, 0.25, Curves::easeInOut()));
    EXPECT_DOUBLE_EQ(travel.transform(0.0), 0.0);
    // Half of the interval eases to 0.5, hence 30 * 0.5 = 15.
    EXPECT_NEAR(travel.transform(0.125), 15.0, 1e-9);
    EXPECT_DOUBLE_EQ(travel.transform(0.5), 30.0);

    // The curve runs first and the tween maps its output from 1 down to 0, which gives 1 -
    // curve(t).
    const auto chained = chain(Tween<double>(1.0, 0.0), CurveTween(Curves::easeIn()));
    EXPECT_NEAR(chained.transform(0.5), 1.0 - Curves::easeIn()->transform(0.5), 1e-12);
}

TEST(TweenTest, SequenceSharesTheRangeByWeight) {
    const TweenSequence sequence({
        {std::make_shared<ConstantTween>(-180.0), 10},
        {std::make_shared<Tween<double>>(-180.0, 0.0), 15},
        {std::make_shared<ConstantTween>(0.0), 50},
        {std::make_shared<Tween<double>>(0.0, 180.0), 15},
        {std::make_shared<ConstantTween>(180.0), 10},
    });
    EXPECT_DOUBLE_EQ(sequence.transform(0.0), -180.0);
    EXPECT_DOUBLE_EQ(sequence.transform(0.05), -180.0);
    // The weights add up to 100, so the second item covers 0.10 to 0.25; 0.175 is its middle,
    // halfway from -180 to 0.
    EXPECT_NEAR(sequence.transform(0.175), -90.0, 1e-9);
    EXPECT_DOUBLE_EQ(sequence.transform(0.5), 0.0);
    EXPECT_NEAR(sequence.transform(0.825), 90.0, 1e-9);
    EXPECT_DOUBLE_EQ(sequence.transform(1.0), 180.0);
}

}  // namespace
