// The stop at every cue as a table: where playing from a position stops, given the stop asked
// for before, for cues in time order and for a file that lists one cue out of it.
#include "study/cue_stops.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using app::CueStop;
using app::Subtitle;
using std::chrono::microseconds;

Subtitle cue(int index, qint64 startMs, qint64 endMs) {
    return Subtitle(index, microseconds(startMs * 1000), microseconds(endMs * 1000), QString::number(index));
}

// A 1–2 s, B 2.1–3 s, C 5–6 s.
const std::vector<Subtitle> kInOrder{cue(1, 1000, 2000), cue(2, 2100, 3000), cue(3, 5000, 6000)};
// The file lists B (3–4 s) after C (5–6 s): rows A, C, B, D.
const std::vector<Subtitle> kOneOutOfOrder{cue(1, 1000, 2000), cue(3, 5000, 6000), cue(2, 3000, 4000),
                                           cue(4, 7000, 8000)};
// B is listed last but starts before A's end and tail: A stops at B's start.
const std::vector<Subtitle> kNextInTimeListedLast{cue(1, 1000, 2200), cue(3, 5000, 6000), cue(2, 2100, 3000)};

struct StopCase {
    const char* name;
    const std::vector<Subtitle>* cues;
    qint64 positionMs;
    std::optional<CueStop> armed;
    std::optional<CueStop> expected;
};

std::optional<CueStop> stop(std::size_t row, qint64 atMs) {
    return CueStop{row, microseconds(atMs * 1000)};
}

class NextCueStop : public testing::TestWithParam<StopCase> {};

TEST_P(NextCueStop, IsTheStopOfTheCuePlayedInTimeOrder) {
    const StopCase& c = GetParam();
    EXPECT_EQ(app::nextCueStop(*c.cues, microseconds(c.positionMs * 1000), microseconds(0), c.armed), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cues, NextCueStop,
    testing::Values(StopCase{"beforeTheFirst", &kInOrder, 500, std::nullopt, stop(0, 2100)},
                    StopCase{"inACue", &kInOrder, 2500, std::nullopt, stop(1, 3300)},
                    StopCase{"inATailArmed", &kInOrder, 3100, stop(1, 3300), stop(1, 3300)},
                    StopCase{"inATailUnarmedGoesOn", &kInOrder, 2050, std::nullopt, stop(1, 3300)},
                    StopCase{"atAReachedStop", &kInOrder, 3300, stop(1, 3300), stop(2, 6300)},
                    StopCase{"seekElsewhere", &kInOrder, 5200, stop(0, 2100), stop(2, 6300)},
                    // The last cue's tail once lost its stop: no cue is ahead of it.
                    StopCase{"inTheLastCuesTail", &kInOrder, 6100, stop(2, 6300), stop(2, 6300)},
                    StopCase{"atTheLastCuesStop", &kInOrder, 6300, stop(2, 6300), std::nullopt},
                    StopCase{"pastTheLastCue", &kInOrder, 7000, std::nullopt, std::nullopt},
                    // A cue out of order once took the stops of the cues around it.
                    StopCase{"outOfOrderFirstTail", &kOneOutOfOrder, 2100, stop(0, 2300), stop(0, 2300)},
                    StopCase{"outOfOrderAfterTheFirst", &kOneOutOfOrder, 2300, stop(0, 2300), stop(2, 4300)},
                    StopCase{"outOfOrderCuesTail", &kOneOutOfOrder, 4100, stop(2, 4300), stop(2, 4300)},
                    StopCase{"outOfOrderAfterIt", &kOneOutOfOrder, 4300, stop(2, 4300), stop(1, 6300)},
                    StopCase{"outOfOrderLastTail", &kOneOutOfOrder, 8100, stop(3, 8300), stop(3, 8300)},
                    StopCase{"cutByTheNextInTime", &kNextInTimeListedLast, 1500, std::nullopt, stop(0, 2100)},
                    StopCase{"afterTheCutGoesOnInTime", &kNextInTimeListedLast, 2100, stop(0, 2100), stop(2, 3300)}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
