// The seek planner's decisions, from state alone: where a seek goes, where seeks that wait for a
// standby go as it moves on, which standby is sent to a target, and when a play goes on.
#include "seek_plan.h"

#include <gtest/gtest.h>

#include <array>

namespace host::mpv::plan {
namespace {

using Standbys = std::array<StandbyState, 2>;

StandbyState nowhere(bool hasCore = false, quint64 aimedAt = 0) {
    return {-1, false, false, hasCore, aimedAt};
}
StandbyState readyAt(qint64 target, quint64 aimedAt = 1) {
    return {target, true, false, true, aimedAt};
}
StandbyState onItsWayTo(qint64 target, quint64 aimedAt = 1) {
    return {target, false, true, true, aimedAt};
}
// Sent there, but neither there nor on its way: at the end of the file, or its core failed.
StandbyState stuckAt(qint64 target, quint64 aimedAt = 1) {
    return {target, false, false, true, aimedAt};
}

const char* nameOf(SeekRoute route) {
    switch (route) {
        case SeekRoute::kSwap:
            return "swap";
        case SeekRoute::kWait:
            return "wait";
        case SeekRoute::kActive:
            return "active";
    }
    return "?";
}

TEST(SeekPlan, ASeekSwapsWaitsOrGoesToTheActiveCore) {
    struct Case {
        const char* name;
        Standbys standbys;
        bool seeksWait;
        SeekRoute route;
        std::size_t standby;  // for a swap or a wait
    };
    const Case cases[] = {
        {"readyThere", {readyAt(100), nowhere()}, false, SeekRoute::kSwap, 0},
        {"theSecondReadyThere", {readyAt(50), readyAt(100)}, false, SeekRoute::kSwap, 1},
        {"readyRatherThanOnItsWay", {onItsWayTo(100), readyAt(100)}, false, SeekRoute::kSwap, 1},
        {"onItsWayThere", {onItsWayTo(100), readyAt(50)}, false, SeekRoute::kWait, 0},
        // Seeks that wait already keep waiting for their standby: a swap would leave them behind.
        {"readyWhileSeeksWaitForTheOther", {readyAt(100), onItsWayTo(100)}, true, SeekRoute::kWait, 1},
        {"readyWhileSeeksWaitAndNoneOnItsWay", {readyAt(100), nowhere()}, true, SeekRoute::kActive, 0},
        {"onItsWayWhileSeeksWait", {onItsWayTo(100), nowhere()}, true, SeekRoute::kWait, 0},
        {"readyElsewhere", {readyAt(50), onItsWayTo(60)}, false, SeekRoute::kActive, 0},
        {"sentThereButStuck", {stuckAt(100), nowhere(true)}, false, SeekRoute::kActive, 0},
        {"noStandbyAnywhere", {nowhere(), nowhere()}, false, SeekRoute::kActive, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SeekChoice choice = routeSeek(c.standbys, 100, c.seeksWait);
        EXPECT_STREQ(nameOf(choice.route), nameOf(c.route));
        if (c.route != SeekRoute::kActive) {
            EXPECT_EQ(choice.standby, c.standby);
        }
    }
}

TEST(SeekPlan, SeeksThatWaitSwapOnceTheStandbyIsThereAndSeekThemselvesOnceItWillNotBe) {
    struct Case {
        const char* name;
        StandbyState standby;
        SeekRoute route;
    };
    const Case cases[] = {
        {"there", readyAt(100), SeekRoute::kSwap},              // it stands in now
        {"stillOnItsWay", onItsWayTo(100), SeekRoute::kWait},   // they go on waiting
        {"stuck", stuckAt(100), SeekRoute::kActive},            // at the end of the file, or failed
        {"sentElsewhere", onItsWayTo(50), SeekRoute::kActive},  // a later seek sent it on
        {"readyElsewhere", readyAt(50), SeekRoute::kActive},    // ready, but not where they go
        {"released", nowhere(), SeekRoute::kActive},            // short of memory, or left behind
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_STREQ(nameOf(routeWaitingSeeks(c.standby, 100)), nameOf(c.route));
    }
}

TEST(SeekPlan, TheStandbySentToATargetKeepsTheRepeatingCueAndTheCoresItHas) {
    constexpr qint64 kTarget = 100, kRepeating = 30;
    struct Case {
        const char* name;
        Standbys standbys;
        std::size_t chosen;
    };
    const Case cases[] = {
        {"theOneThereAlready", {nowhere(true), onItsWayTo(kTarget)}, 1},
        {"theOneReadyThere", {nowhere(true), readyAt(kTarget)}, 1},
        {"oneWaitingNowhereRatherThanElsewhere", {readyAt(50), nowhere()}, 1},
        {"oneWithACoreRatherThanOneWithout", {nowhere(false, 1), nowhere(true, 2)}, 1},
        {"notTheOneAtTheRepeatingCue", {readyAt(kRepeating, 1), readyAt(50, 2)}, 1},
        {"theRepeatingCueOnlyWhenBothAreThere", {readyAt(kRepeating, 2), readyAt(kRepeating, 1)}, 1},
        {"theOneSentLongestAgo", {readyAt(50, 4), readyAt(60, 3)}, 1},
        {"theOneSentLongestAgoFirst", {readyAt(50, 3), readyAt(60, 4)}, 0},
        {"neverSentBeforeSentOnce", {nowhere(true, 2), nowhere(true, 0)}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(spareFor(c.standbys, kTarget, kRepeating), c.chosen);
    }
}

TEST(SeekPlan, APlayWaitsForTheHoldTheStandbyOrTheLandingOfAPausedSeek) {
    struct Case {
        const char* name;
        bool holding, seeksWait, activeSeeks, playingAsAsked;
        PlayRoute route;
    };
    const Case cases[] = {
        {"duringASwappedInFramesHold", true, false, false, false, PlayRoute::kAfterTheHold},
        {"holdBeforeAnythingElse", true, true, true, false, PlayRoute::kAfterTheHold},
        {"whileSeeksWaitForAStandby", false, true, true, false, PlayRoute::kWithTheWaitingSeeks},
        // Resumed before the landing, the paused frame's successor would be painted first.
        {"whileThePausedCoreSeeks", false, false, true, false, PlayRoute::kOnceLanded},
        {"whileAPlayingCoreSeeks", false, false, true, true, PlayRoute::kNow},
        {"pausedAndStill", false, false, false, false, PlayRoute::kNow},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(int(routePlay(c.holding, c.seeksWait, c.activeSeeks, c.playingAsAsked)), int(c.route));
    }
}

}  // namespace
}  // namespace host::mpv::plan
