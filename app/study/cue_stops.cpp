#include "study/cue_stops.h"

#include <algorithm>
#include <limits>

namespace app {

namespace {

using std::chrono::microseconds;

// Added to a cue's end, so its last word is heard out (as in a tap's plays).
constexpr microseconds kStopTail{300'000};

}  // namespace

microseconds shifted(microseconds time, microseconds offset) {
    const __int128 sum = __int128(time.count()) + offset.count();
    const __int128 low = std::numeric_limits<qint64>::min(), high = std::numeric_limits<qint64>::max();
    return microseconds(qint64(std::clamp(sum, low, high)));
}

microseconds offsetSeekTarget(microseconds start, microseconds offset, microseconds duration) {
    if (offset == microseconds(0)) return start;
    return std::clamp(shifted(start, offset), microseconds(0), std::max(duration, microseconds(0)));
}

microseconds stopAfterCue(const std::vector<Subtitle>& cues, std::size_t row, microseconds offset) {
    const microseconds start = shifted(cues[row].startTime, offset);
    microseconds stop = shifted(shifted(cues[row].endTime, offset), kStopTail);
    // The next cue in time, wherever its row: a file need not list its cues in order.
    for (const Subtitle& cue : cues) {
        const microseconds next = shifted(cue.startTime, offset);
        if (next > start && next < stop) stop = next;
    }
    return stop;
}

std::optional<CueStop> nextCueStop(const std::vector<Subtitle>& cues, microseconds position, microseconds offset,
                                   std::optional<CueStop> armed) {
    // Still on its way: in its cue or the tail after it, the last cue's included.
    if (armed && armed->row < cues.size() && shifted(cues[armed->row].startTime, offset) <= position &&
        position < armed->at && armed->at == stopAfterCue(cues, armed->row, offset))
        return armed;
    // Otherwise the first cue in time that is not over yet and whose stop is still ahead.
    std::vector<std::size_t> ahead;
    for (std::size_t row = 0; row < cues.size(); ++row)
        if (shifted(cues[row].endTime, offset) > position) ahead.push_back(row);
    std::sort(ahead.begin(), ahead.end(), [&](std::size_t a, std::size_t b) {
        const microseconds startA = shifted(cues[a].startTime, offset), startB = shifted(cues[b].startTime, offset);
        return startA != startB ? startA < startB : a < b;
    });
    for (const std::size_t row : ahead) {
        const microseconds at = stopAfterCue(cues, row, offset);
        if (at > position) return CueStop{row, at};
    }
    return std::nullopt;
}

}  // namespace app
