#pragma once

#include <QTimer>
#include <chrono>
#include <functional>
#include <optional>
#include <vector>

#include "study/repeat_schedule.h"
#include "study/study_settings.h"
#include "subtitles/subtitle.h"

namespace app {

// A tapped cue played over and over as its schedule says (repeatSchedule): with the default
// settings from its start, three times, each play given the cue's length and 300 ms more, then
// the video pauses. Starting another cue ends the one under way.
class CueRepeat {
public:
    CueRepeat();

    // Plays `cue` from its first play on, with the settings as they are now; the repeat under
    // way, if any, ends here. Its seeks go to `from`, the cue's start when none is given. With
    // its first seek the engine is told that seeks to `from` will follow, and to `next` (where
    // the next cue would start) when there is one, so that both answer at once.
    void start(Subtitle cue, const StudySettings& settings = {},
               std::optional<std::chrono::microseconds> from = std::nullopt,
               std::optional<std::chrono::microseconds> next = std::nullopt);
    // As start(), for a tap: a paused video plays too. The play is asked for right after the
    // first seek, never before it: a core resumed first would paint a frame of where the video
    // was paused before the seek lands.
    void play(Subtitle cue, const StudySettings& settings = {},
              std::optional<std::chrono::microseconds> from = std::nullopt,
              std::optional<std::chrono::microseconds> next = std::nullopt);
    // Ends the repeat under way where it stands: its pending wait does nothing, not even the
    // pause; a slowed video plays at normal speed again.
    void stop();

    // The cue of the repeat under way, or none before the first start, after the pause and
    // after a stop.
    const std::optional<Subtitle>& cue() const { return _cue; }
    // The plays of the cue started last that have had their whole wait: 0 at its start, all of
    // them once it has paused.
    int playsDone() const { return _playsDone; }

    // Called whenever cue() changes: at a start, at the last pause and at a stop.
    std::function<void()> onCueChanged;

private:
    // The steps due now: the next one and those of the same play at the same time; then the
    // wait for the ones after them.
    void begin(Subtitle cue, const StudySettings& settings, std::optional<std::chrono::microseconds> from,
               std::optional<std::chrono::microseconds> next, bool resume);
    void runDue();
    void run(const RepeatStep& step);
    void setSpeed(double speed);
    void cueChanged();

    std::optional<Subtitle> _cue;
    std::chrono::microseconds _from{0};
    std::optional<std::chrono::microseconds> _nextCue;
    std::vector<RepeatStep> _steps;
    std::size_t _next = 0;
    int _playsDone = 0;
    double _speedInForce = 1.0;
    // The pause between plays stopped a video that was playing, so the next play plays on.
    bool _pausedPlayback = false;
    // The first seek resumes a paused video (a tap; see play()).
    bool _resumeWithFirstSeek = false;
    QTimer _wait;
};

}  // namespace app
