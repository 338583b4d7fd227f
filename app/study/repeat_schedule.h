#pragma once

#include <chrono>
#include <vector>

#include "study/study_settings.h"
#include "subtitles/subtitle.h"

namespace app {

// One thing the repeat of a tapped cue does, at a time counted from the tap.
struct RepeatStep {
    enum class Kind {
        speed,   // plays at `speed` from now on
        seek,    // to the cue's start
        pause,   // the video pauses
        resume,  // the video plays on, if the repeat's own pause stopped it while it played
    };

    Kind kind;
    std::chrono::milliseconds at;
    // The play the step belongs to (0 for the first); the pause before a play belongs to that
    // play, the last pause to the play after the last one.
    int play = 0;
    double speed = 1.0;  // of a speed step

    bool operator==(const RepeatStep&) const = default;
};

// What one tap on `cue` does with `settings`, in order of time: each play sets its speed when it
// differs from the one in force (1 at the tap), seeks to the cue's start and waits the cue's
// length at that speed and 300 ms more; between plays the video pauses for the pause between
// plays when there is one; after the last play it pauses and the speed goes back to 1.
std::vector<RepeatStep> repeatSchedule(const Subtitle& cue, const StudySettings& settings);

// The wait of one play: (end − start) at `speedPercent` of the normal speed, and 300 ms more;
// clamped to 0 … a day, whatever the cue's times, and rounded to the millisecond.
std::chrono::milliseconds repeatWait(const Subtitle& cue, int speedPercent = 100);

}  // namespace app
