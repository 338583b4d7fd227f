#include "study/repeat_schedule.h"

#include <algorithm>

namespace app {

namespace {

using std::chrono::microseconds;
using std::chrono::milliseconds;

// Added to each play's wait, so the cue's last word is heard out.
constexpr microseconds kRepeatTail{300'000};
// The longest wait a play takes. Cue times are any 64-bit values; a wait beyond a day means a
// broken cue, and a timer takes no more than about 24 days anyway.
constexpr milliseconds kLongestRepeatWait{24LL * 60 * 60 * 1000};

int speedPercentOfPlay(const StudySettings& settings, int play) {
    return play == 0 || settings.slowPlays == StudySettings::SlowPlays::everyPlay ? settings.speedPercent : 100;
}

}  // namespace

milliseconds repeatWait(const Subtitle& cue, int speedPercent) {
    // In 128 bits: (end − start) overflows 64 bits for cues spanning them.
    __int128 span = __int128(cue.endTime.count()) - __int128(cue.startTime.count());
    if (speedPercent > 0 && speedPercent != 100 && span > 0) span = span * 100 / speedPercent;
    const __int128 wait = span + kRepeatTail.count();
    if (wait <= 0) return milliseconds(0);
    const __int128 longest = std::chrono::duration_cast<microseconds>(kLongestRepeatWait).count();
    const qint64 us = qint64(std::min(wait, longest));
    return milliseconds((us + 500) / 1000);
}

std::vector<RepeatStep> repeatSchedule(const Subtitle& cue, const StudySettings& settings) {
    using Kind = RepeatStep::Kind;
    std::vector<RepeatStep> steps;
    const int plays = std::max(settings.playsPerTap, 1);
    const milliseconds pause = std::max(settings.pauseBetweenPlays, milliseconds(0));
    int speedInForce = 100;
    milliseconds at{0};
    for (int play = 0; play < plays; ++play) {
        if (play > 0 && pause > milliseconds(0)) {
            steps.push_back({Kind::pause, at, play});
            at += pause;
        }
        const int speed = speedPercentOfPlay(settings, play);
        if (speed != speedInForce) {
            steps.push_back({Kind::speed, at, play, speed / 100.0});
            speedInForce = speed;
        }
        steps.push_back({Kind::seek, at, play});
        if (play > 0 && pause > milliseconds(0)) steps.push_back({Kind::resume, at, play});
        at += repeatWait(cue, speed);
    }
    steps.push_back({Kind::pause, at, plays});
    if (speedInForce != 100) steps.push_back({Kind::speed, at, plays, 1.0});
    return steps;
}

}  // namespace app
