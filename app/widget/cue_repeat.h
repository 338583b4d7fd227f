#pragma once

#include <QTimer>
#include <optional>

#include "widget/subtitle.h"

namespace app {

// A tapped cue played over and over: from its start, three times, each play given the cue's
// length and 300 ms more, then the video pauses. Starting another cue ends the one under way.
class CueRepeat {
public:
    CueRepeat();

    // Plays `cue` from its first play on; the repeat under way, if any, ends here.
    void start(Subtitle cue);
    // Ends the repeat under way where it stands: its pending wait does nothing, not even the
    // pause.
    void stop();

    // The cue of the repeat under way, or none before the first start, after the pause and
    // after a stop.
    const std::optional<Subtitle>& cue() const { return _cue; }
    // The plays of the cue started last that have had their whole wait: 0 at its start, 3
    // once it has paused.
    int playsDone() const { return _playsDone; }

private:
    // One play: the seek to the cue's start and its wait, or the pause when all are done.
    void play();

    std::optional<Subtitle> _cue;
    int _playsDone = 0;
    QTimer _wait;
};

}  // namespace app
