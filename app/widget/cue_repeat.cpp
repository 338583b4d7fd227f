#include "widget/cue_repeat.h"

#include <tessa/engine/unawaited.h>

#include <algorithm>

#include "utils/video_player_utils.h"

namespace app {

namespace {

using std::chrono::microseconds;
using std::chrono::milliseconds;

// One tap plays the cue this many times, then pauses.
constexpr int kRepeatTimes = 3;
// Added to each play's wait, so the cue's last word is heard out.
constexpr microseconds kRepeatTail{300'000};
// The longest wait a play takes. Cue times are any 64-bit values; a wait beyond a day means a
// broken cue, and a timer takes no more than about 24 days anyway.
constexpr milliseconds kLongestRepeatWait{24LL * 60 * 60 * 1000};

// (end − start) + 300 ms without overflow, clamped to 0 … kLongestRepeatWait; a wait of zero
// or less ends at once.
milliseconds repeatWait(const Subtitle& subtitle) {
    const __int128 wait =
        __int128(subtitle.endTime.count()) - __int128(subtitle.startTime.count()) + kRepeatTail.count();
    if (wait <= 0) return milliseconds(0);
    const __int128 longest = std::chrono::duration_cast<microseconds>(kLongestRepeatWait).count();
    const qint64 us = qint64(std::min(wait, longest));
    return milliseconds((us + 500) / 1000);
}

}  // namespace

CueRepeat::CueRepeat() {
    _wait.setSingleShot(true);
    // The wait is real time from the seek request, whatever the video does meanwhile.
    _wait.setTimerType(Qt::PreciseTimer);
    QObject::connect(&_wait, &QTimer::timeout, [this] {
        ++_playsDone;
        play();
    });
}

void CueRepeat::start(Subtitle cue) {
    // A restarted timer never fires for the repeat it belonged to.
    _wait.stop();
    _cue = std::move(cue);
    _playsDone = 0;
    play();
}

void CueRepeat::stop() {
    _wait.stop();
    _cue.reset();
}

void CueRepeat::play() {
    // The loop never resumes the video itself: after the user's pause the plays only seek.
    if (_playsDone >= kRepeatTimes) {
        _cue.reset();
        tessa::unawaited(VideoPlayerUtils::pauseVideo());
        return;
    }
    tessa::unawaited(VideoPlayerUtils::seekTo(_cue->startTime));
    _wait.start(repeatWait(*_cue));
}

}  // namespace app
