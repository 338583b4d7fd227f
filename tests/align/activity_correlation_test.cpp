/*
 * Compares correlate() with a plain double-precision sum at each lag from -maxLag to maxLag, then
 * checks the input it refuses and the transform lengths that fastFftLength() picks. An
 * ActivityCorrelation is built from the speech and the lag limit; correlate() then fills a span
 * the caller owns, where index lag + maxLag holds the sum of signal[m] * speech[m + lag].
 */
#include "align/activity_correlation.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace align {
namespace {

struct CorrelationCase {
    const char* name;
    std::size_t speechLength;
    std::size_t signalLength;
    std::size_t maxLag;
};

std::ostream& operator<<(std::ostream& out, const CorrelationCase& c) {
    return out << c.name;
}

class CorrelationMatchesTheDirectSum : public testing::TestWithParam<CorrelationCase> {};

// The padding is what keeps a lag from wrapping round into another: signals as long as allowed
// and lags as large as allowed are where it would show.
TEST_P(CorrelationMatchesTheDirectSum, AtEveryLag) {
    const CorrelationCase& c = GetParam();
    // A fixed seed gives the same signals on each run, so a failure can be repeated.
    std::mt19937 random(7);
    std::uniform_real_distribution<float> value(-1, 1);
    std::vector<float> speech(c.speechLength), signal(c.signalLength);
    for (float& v : speech) v = value(random);
    for (float& v : signal) v = value(random);

    ActivityCorrelation correlation(speech, c.maxLag);
    std::vector<float> result(2 * c.maxLag + 1);
    correlation.correlate(signal, result);

    // Signed on purpose: negating the unsigned maxLag would wrap to a huge number and the loop
    // below would never run, passing without a check.
    const auto lags = static_cast<long>(c.maxLag);
    for (long lag = -lags; lag <= lags; ++lag) {
        double expected = 0;
        for (long m = 0; m < long(signal.size()); ++m)
            if (m + lag >= 0 && m + lag < long(speech.size())) expected += signal[m] * speech[m + lag];
        EXPECT_NEAR(result[lag + lags], expected, 1e-3) << "lag " << lag;
    }
}

INSTANTIATE_TEST_SUITE_P(Lengths, CorrelationMatchesTheDirectSum,
                         testing::Values(CorrelationCase{"SignalAsLongAsAllowed", 301, 301 + 40, 40},
                                         CorrelationCase{"ShortSignal", 500, 37, 60},
                                         CorrelationCase{"LagsLongerThanTheSpeech", 25, 90, 70},
                                         CorrelationCase{"OddLengths", 999, 1001, 3}),
                         [](const auto& info) { return info.param.name; });

// The longest signal taken is speech plus lags, here 110. Sample 110 of a 111-long signal would
// need lag -11 to reach speech[99]. The second call has a fitting signal but room for 20 results
// instead of 2 * 10 + 1.
TEST(ActivityCorrelation, RefusesASignalThatCouldOnlyMeetTheSpeechBeyondTheLags) {
    const std::vector<float> speech(100, 1.0f);
    ActivityCorrelation correlation(speech, 10);
    std::vector<float> result(21);
    EXPECT_THROW(correlation.correlate(std::vector<float>(111, 1.0f), result), std::invalid_argument);
    EXPECT_THROW(correlation.correlate(std::vector<float>(10, 1.0f), std::span<float>(result).first(20)),
                 std::invalid_argument);
}

// 22 is even but holds the factor 11, so it goes on to 24; 9 has only small factors but is odd, so
// it goes to 10. 740'880 is 2^4 * 3^3 * 5 * 7^3.
TEST(FastFftLength, IsTheNextEvenLengthWithFactorsUpToSeven) {
    const std::pair<std::size_t, std::size_t> cases[] = {{0, 2},   {1, 2},   {9, 10},           {11, 12},
                                                         {13, 14}, {22, 24}, {737'999, 740'880}};
    for (const auto& [n, expected] : cases) EXPECT_EQ(fastFftLength(n), expected) << n;
}

}  // namespace
}  // namespace align
