#include "study/cue_repeat.h"

#include <tessa/engine/unawaited.h>

#include <utility>

#include "player/video_player_utils.h"

namespace app {

CueRepeat::CueRepeat() {
    _wait.setSingleShot(true);
    // The wait is real time from the seek request, whatever the video does meanwhile.
    _wait.setTimerType(Qt::PreciseTimer);
    QObject::connect(&_wait, &QTimer::timeout, [this] { runDue(); });
}

void CueRepeat::start(Subtitle cue, const StudySettings& settings, std::optional<std::chrono::microseconds> from,
                      std::optional<std::chrono::microseconds> next) {
    begin(std::move(cue), settings, from, next, false);
}

void CueRepeat::play(Subtitle cue, const StudySettings& settings, std::optional<std::chrono::microseconds> from,
                     std::optional<std::chrono::microseconds> next) {
    begin(std::move(cue), settings, from, next, true);
}

void CueRepeat::begin(Subtitle cue, const StudySettings& settings, std::optional<std::chrono::microseconds> from,
                      std::optional<std::chrono::microseconds> next, bool resume) {
    // A restarted timer never fires for the repeat it belonged to.
    _wait.stop();
    _steps = repeatSchedule(cue, settings);
    _next = 0;
    _from = from.value_or(cue.startTime);
    _nextCue = next;
    _cue = std::move(cue);
    _playsDone = 0;
    _pausedPlayback = false;
    _resumeWithFirstSeek = resume;
    // The schedule starts from the normal speed; a replaced slow repeat leaves the speed it set.
    if (_speedInForce != 1.0 && _steps.front().kind != RepeatStep::Kind::speed) setSpeed(1.0);
    cueChanged();
    runDue();
}

void CueRepeat::stop() {
    _wait.stop();
    _steps.clear();
    _next = 0;
    if (_speedInForce != 1.0) setSpeed(1.0);
    if (!_cue) return;
    _cue.reset();
    cueChanged();
}

void CueRepeat::runDue() {
    if (_next >= _steps.size()) return;
    const RepeatStep first = _steps[_next];
    while (_next < _steps.size() && _steps[_next].at == first.at && _steps[_next].play == first.play) {
        run(_steps[_next]);
        ++_next;
    }
    if (_next < _steps.size()) _wait.start(_steps[_next].at - first.at);
}

void CueRepeat::run(const RepeatStep& step) {
    _playsDone = step.play;
    switch (step.kind) {
        case RepeatStep::Kind::speed:
            setSpeed(step.speed);
            break;
        case RepeatStep::Kind::seek:
            tessa::unawaited(VideoPlayerUtils::seekTo(_from));
            if (step.play == 0 && std::exchange(_resumeWithFirstSeek, false))
                tessa::unawaited(VideoPlayerUtils::resumeVideo());
            // After the seek, which must not wait behind them: the plays to come, and the next
            // cue, are got ready while the first play is under way.
            if (step.play == 0) {
                tessa::unawaited(VideoPlayerUtils::prepareAt(_from));
                if (_nextCue) tessa::unawaited(VideoPlayerUtils::prepareAt(*_nextCue));
            }
            break;
        case RepeatStep::Kind::pause:
            // The loop never resumes the video itself: after the user's pause the plays only
            // seek. Only a pause of its own between plays is undone.
            if (step.play == _steps.back().play) {
                _cue.reset();
                tessa::unawaited(VideoPlayerUtils::pauseVideo());
                cueChanged();
            } else {
                _pausedPlayback = VideoPlayerUtils::state() == VideoPlayerState::playing;
                tessa::unawaited(VideoPlayerUtils::pauseVideo());
            }
            break;
        case RepeatStep::Kind::resume:
            if (_pausedPlayback) tessa::unawaited(VideoPlayerUtils::resumeVideo());
            _pausedPlayback = false;
            break;
    }
}

void CueRepeat::setSpeed(double speed) {
    _speedInForce = speed;
    tessa::unawaited(VideoPlayerUtils::setSpeed(speed));
}

void CueRepeat::cueChanged() {
    if (onCueChanged) onCueChanged();
}

}  // namespace app
