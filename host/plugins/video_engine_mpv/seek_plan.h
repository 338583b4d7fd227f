#pragma once

#include <QtGlobal>
#include <cstddef>
#include <optional>
#include <span>

// The decisions of the seek planner, from state alone: where a seek goes, which standby is sent
// to a target, when a play goes on. Nothing here talks to mpv.
namespace host::mpv::plan {

// A standby core as the decisions see it.
struct StandbyState {
    qint64 target = -1;     // where it is to wait; -1 when nowhere
    bool ready = false;     // waiting there, its frame decoded, not at the end of the file
    bool onItsWay = false;  // sent there (or its core being made), and not at the end of the file
    bool hasCore = false;   // has a core, or one is being made
    quint64 aimedAt = 0;    // when it was last sent somewhere, counted in aims; 0 never
};

enum class SeekRoute {
    kSwap,    // the standby ready at the target stands in at once
    kWait,    // the seek waits for the standby on its way there; the active core holds still
    kActive,  // the active core seeks
};

struct SeekChoice {
    SeekRoute route = SeekRoute::kActive;
    std::size_t standby = 0;  // the one that swaps or is waited for
};

// The standby that is to wait at `target` already, ready or not.
inline std::optional<std::size_t> waitingAt(std::span<const StandbyState> standbys, qint64 target) {
    for (std::size_t i = 0; i < standbys.size(); ++i)
        if (target >= 0 && standbys[i].target == target) return i;
    return std::nullopt;
}

// A seek to `target`. A standby ready there swaps in, unless seeks wait already (they wait for
// the standby they chose: a swap now would leave them behind); one on its way is waited for; else
// the active core seeks.
inline SeekChoice routeSeek(std::span<const StandbyState> standbys, qint64 target, bool seeksWait) {
    for (std::size_t i = 0; i < standbys.size(); ++i)
        if (!seeksWait && standbys[i].ready && standbys[i].target == target) return {SeekRoute::kSwap, i};
    for (std::size_t i = 0; i < standbys.size(); ++i)
        if (standbys[i].onItsWay && standbys[i].target == target) return {SeekRoute::kWait, i};
    return {SeekRoute::kActive, 0};
}

// The seeks that wait for `standby` to get to `target`, each time it moves on: they swap once it
// is there, wait while it is on its way, and go to the active core once it will not get there.
inline SeekRoute routeWaitingSeeks(const StandbyState& standby, qint64 target) {
    if (standby.target != target) return SeekRoute::kActive;
    if (standby.ready) return SeekRoute::kSwap;
    return standby.onItsWay ? SeekRoute::kWait : SeekRoute::kActive;
}

// The standby to send to `target`: the one that waits there already; else one that waits nowhere
// (one with a core first), else one that does not wait where playback went last (the cue that
// repeats), the one sent longest ago among equals.
inline std::size_t spareFor(std::span<const StandbyState> standbys, qint64 target, qint64 lastSeekTarget) {
    if (const auto there = waitingAt(standbys, target)) return *there;
    const auto rank = [lastSeekTarget](const StandbyState& standby) {
        if (standby.target < 0) return standby.hasCore ? 3 : 2;
        return standby.target != lastSeekTarget ? 1 : 0;
    };
    std::size_t best = 0;
    for (std::size_t i = 1; i < standbys.size(); ++i) {
        const int r = rank(standbys[i]), b = rank(standbys[best]);
        if (r > b || (r == b && standbys[i].aimedAt < standbys[best].aimedAt)) best = i;
    }
    return best;
}

enum class PlayRoute {
    kAfterTheHold,         // a swapped-in frame is on screen for its time: playback goes on after it
    kWithTheWaitingSeeks,  // seeks wait for a standby: it plays once it stands in
    kOnceLanded,           // the paused active core seeks: it plays once it has landed
    kNow,
};

// A play. While the paused active core seeks, resuming now would show the frame after the paused
// one before the seek takes hold: the play waits for the landing. `playingAsAsked`: the video
// plays, or will once what was asked of it is done.
inline PlayRoute routePlay(bool holding, bool seeksWait, bool activeSeeks, bool playingAsAsked) {
    if (holding) return PlayRoute::kAfterTheHold;
    if (seeksWait) return PlayRoute::kWithTheWaitingSeeks;
    if (activeSeeks && !playingAsAsked) return PlayRoute::kOnceLanded;
    return PlayRoute::kNow;
}

}  // namespace host::mpv::plan
