#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <vector>

#include "subtitles/subtitle.h"

namespace app {

// `time` moved by `offset`, held within the 64-bit range instead of wrapping around.
std::chrono::microseconds shifted(std::chrono::microseconds time, std::chrono::microseconds offset);

// The position a tap seeks to for a cue starting at `start` with the subtitle offset `offset`:
// the start itself without an offset (the engine clamps it), else the moved start clamped to
// 0 … `duration`.
std::chrono::microseconds offsetSeekTarget(std::chrono::microseconds start, std::chrono::microseconds offset,
                                           std::chrono::microseconds duration);

// Where playing the cue of row `row` stops: 300 ms after its end, but never past the start of
// the next cue in time (whatever its row) when that one starts after it. A stop at or past the
// video's end is the end itself: the engine pauses there.
std::chrono::microseconds stopAfterCue(const std::vector<Subtitle>& cues, std::size_t row,
                                       std::chrono::microseconds offset);

// A stop asked of the engine: for the cue of row `row`, at `at`.
struct CueStop {
    std::size_t row;
    std::chrono::microseconds at;
    bool operator==(const CueStop&) const = default;
};

// The stop to ask for while the video plays from `position`, cue after cue in time order. A stop
// asked before and not yet reached stays while the position is still in its cue or in the tail
// after it (the last cue's too); otherwise (it was reached, or a seek left it) the stop is the
// one of the first cue in time that is not over yet and whose stop is still ahead; none past the
// last one.
std::optional<CueStop> nextCueStop(const std::vector<Subtitle>& cues, std::chrono::microseconds position,
                                   std::chrono::microseconds offset, std::optional<CueStop> armed);

}  // namespace app
