#include "seek_planner.h"

#include <algorithm>

#include "memory_pressure.h"

namespace host::mpv {

namespace {
// Long enough to pass between the seeks of a drag or of scripted seeking, short against the
// wait of a repeat (the cue's length and 300 ms).
constexpr int kStandbyDelayMs = 150;
}  // namespace

SeekPlanner::SeekPlanner(QObject* owner, MpvRequests& requests, Listener listener, const QString& path,
                         std::shared_ptr<Figures> figures, std::unique_ptr<MpvCore>& active, Player& player)
    : _requests(requests), _active(active), _player(player) {
    for (auto& standby : _standbys)
        standby = std::make_unique<Standby>(owner, requests, listener, path, figures, [this] {
            settleWaitingSeeks();
            aimPrepared();
        });
    _standbyDelay.setParent(owner);  // moves to the engine's thread with the instance
    _standbyDelay.setSingleShot(true);
    _standbyDelay.setInterval(kStandbyDelayMs);
    QObject::connect(&_standbyDelay, &QTimer::timeout, owner, [this] { standByWhereItRests(); });
    _hold.setParent(owner);
    _hold.setSingleShot(true);
    _hold.setTimerType(Qt::PreciseTimer);
    QObject::connect(&_hold, &QTimer::timeout, owner, [this] { endHold(true); });
}

void SeekPlanner::setDuration(qint64 duration) {
    for (auto& standby : _standbys) standby->setDuration(duration);
}

void SeekPlanner::setSpeed(double speed) {
    _speed = speed;
    // A standby that stands in plays on at the same speed.
    for (auto& standby : _standbys) standby->setSpeed(speed);
}

void SeekPlanner::setFrameRate(double fps) {
    if (fps > 0) _frameInterval = std::clamp<qint64>(qint64(1e6 / fps), 10'000, 100'000);
}

std::array<plan::StandbyState, SeekPlanner::kStandbys> SeekPlanner::states() const {
    std::array<plan::StandbyState, kStandbys> states;
    for (std::size_t i = 0; i < kStandbys; ++i) {
        const Standby& standby = *_standbys[i];
        const qint64 target = standby.target();
        states[i] = {target, target >= 0 && standby.readyAt(target), target >= 0 && standby.onItsWayTo(target),
                     standby.hasCore(), _aimedAt[i]};
    }
    return states;
}

bool SeekPlanner::playingAsAsked() const {
    return !_playsAfterSeek.empty() || _player.playsOrWillPlay();
}

void SeekPlanner::setActiveFlag(const char* flag, bool value) {
    _requests.setFlag(_active->handle(), flag, value);
}

// Seeks ----------------------------------------------------------------------------------------

bool SeekPlanner::seekComing() {
    _standbyDelay.stop();
    const bool heldToPlay = std::exchange(_resumeAfterHold, false);
    _hold.stop();
    return heldToPlay;
}

bool SeekPlanner::seek(qint64 target, const tessa::MethodResult& result, bool heldToPlay) {
    const plan::SeekChoice choice = plan::routeSeek(states(), target, !_waiting.empty());
    switch (choice.route) {
        case plan::SeekRoute::kSwap:
            swap(choice.standby, {result}, playingAsAsked());
            return true;
        case plan::SeekRoute::kWait:
            wait(choice.standby, target, result);
            return true;
        case plan::SeekRoute::kActive:
            break;
    }
    // A core held on a swapped-in frame plays on, since this seek does not swap it out.
    if (heldToPlay) setActiveFlag("pause", false);
    // Playback goes elsewhere: the standbys no longer wait where they are needed, and what was
    // prepared is not what comes.
    for (auto& standby : _standbys)
        if (standby->target() != target) standby->drop();
    _prepared.clear();
    if (_waiting.empty()) return false;
    // Seeks that waited for the standby end with this one.
    std::vector<tessa::MethodResult> waiting = std::exchange(_waiting, {});
    setActiveFlag("mute", false);
    if (_waitingPlaying) setActiveFlag("pause", false);
    waiting.push_back(result);
    _player.seekActive(target, std::move(waiting));
    return true;
}

void SeekPlanner::wait(std::size_t standby, qint64 target, const tessa::MethodResult& result) {
    if (_waiting.empty()) {
        _waitingPlaying = playingAsAsked();
        // Nothing from past the cue is shown or heard while the standby gets there.
        setActiveFlag("pause", true);
        setActiveFlag("mute", true);
    }
    // Seeks waiting for another target end where the last one goes.
    _waitingOn = standby;
    _waitingTarget = target;
    _waiting.push_back(result);
}

void SeekPlanner::settleWaitingSeeks() {
    if (_waiting.empty()) return;
    switch (plan::routeWaitingSeeks(states()[_waitingOn], _waitingTarget)) {
        case plan::SeekRoute::kSwap:
            swap(_waitingOn, std::exchange(_waiting, {}), _waitingPlaying);
            return;
        case plan::SeekRoute::kWait:
            return;
        case plan::SeekRoute::kActive:
            break;
    }
    // It will not get there: the active core seeks after all.
    setActiveFlag("mute", false);
    if (_waitingPlaying) setActiveFlag("pause", false);
    _player.seekActive(_waitingTarget, std::exchange(_waiting, {}));
}

void SeekPlanner::swap(std::size_t standby, std::vector<tessa::MethodResult> results, bool playing) {
    const qint64 target = _standbys[standby]->target();
    qint64 position = 0;
    // Still at first, when it is to play: see _hold.
    _active = _standbys[standby]->swapWith(std::move(_active), false, &position);
    // Its frame at the target goes on screen at once.
    _player.showFrame();
    // Its frame stays for a frame interval, whether playback goes on now or with a play that
    // comes during it.
    _resumeAfterHold = playing;
    _hold.start(int(std::max<qint64>(1, qint64(double(_frameInterval) / _speed / 1000))));
    _player.swappedIn(target, position, std::move(results));
    playAfterSeek();
}

void SeekPlanner::endHold(bool resume) {
    if (!std::exchange(_resumeAfterHold, false)) return;
    _hold.stop();
    if (resume && _active) setActiveFlag("pause", false);
}

// Plays ----------------------------------------------------------------------------------------

plan::PlayRoute SeekPlanner::play(const tessa::MethodResult& result) {
    const plan::PlayRoute route =
        plan::routePlay(_hold.isActive(), !_waiting.empty(), _player.activeSeeks(), playingAsAsked());
    switch (route) {
        case plan::PlayRoute::kAfterTheHold:
            // A frame swapped in while paused (a tap seeks first, then plays) is on screen for its
            // time before playback goes on, as after a swap while playing.
            _resumeAfterHold = true;
            break;
        case plan::PlayRoute::kWithTheWaitingSeeks:  // the standby plays once it lands
            _waitingPlaying = true;
            break;
        case plan::PlayRoute::kOnceLanded:
            _playsAfterSeek.push_back(result);
            break;
        case plan::PlayRoute::kNow:
            break;
    }
    return route;
}

std::vector<tessa::MethodResult> SeekPlanner::pause() {
    _waitingPlaying = false;
    endHold(false);
    return std::exchange(_playsAfterSeek, {});
}

void SeekPlanner::restartFromZero() {
    _standbyDelay.stop();
    for (auto& standby : _standbys)
        if (standby->target() != 0) standby->drop();
}

void SeekPlanner::playAfterSeek() {
    // Once the seek has landed, swapped or been taken by the waiting seeks, the plays go on as
    // any play does.
    if (_playsAfterSeek.empty() || _player.activeSeeks()) return;
    for (const auto& play : std::exchange(_playsAfterSeek, {})) _player.playOn(play);
}

// Standbys -------------------------------------------------------------------------------------

void SeekPlanner::landed() {
    // Landed where a repeat comes back to, unless another seek follows at once.
    if (!_player.activeSeeks() && !_player.atEnd()) _standbyDelay.start();
    // The active core is free: what was prepared meanwhile goes to a standby now.
    aimPrepared();
}

void SeekPlanner::standByWhereItRests() {
    const qint64 target = _player.lastSeekTarget();
    if (!_active || _player.activeSeeks() || _player.atEnd() || plan::waitingAt(states(), target)) return;
    if (shortOfMemory())
        releaseStandbys();
    else
        aim(plan::spareFor(states(), target, target), target);
}

void SeekPlanner::prepare(qint64 target) {
    std::erase(_prepared, target);
    if (plan::waitingAt(states(), target)) return;  // there, or on its way
    _prepared.push_back(target);
    while (_prepared.size() > kStandbys) _prepared.pop_front();
    aimPrepared();
}

void SeekPlanner::aim(std::size_t standby, qint64 target) {
    _aimedAt[standby] = ++_aims;
    _standbys[standby]->aim(target);
}

void SeekPlanner::aimPrepared() {
    if (_prepared.empty() || !_active) return;
    // Not while the active core seeks: on a machine of two cores, a second decode beside it
    // would make the seek the learner waits for slower. One standby decodes at a time.
    if (_player.activeSeeks() || !_waiting.empty()) return;
    for (const auto& standby : _standbys)
        if (standby->busy()) return;
    if (shortOfMemory()) {
        releaseStandbys();
        return;
    }
    while (!_prepared.empty()) {
        const qint64 target = _prepared.front();
        _prepared.pop_front();
        const auto now = states();
        if (plan::waitingAt(now, target)) continue;  // there, or on its way
        aim(plan::spareFor(now, target, _player.lastSeekTarget()), target);
        return;
    }
}

void SeekPlanner::playedTo(qint64 position) {
    for (auto& standby : _standbys)
        if (standby->leftBehindAt(position)) standby->release();
}

void SeekPlanner::releaseStandbys() {
    for (auto& standby : _standbys) standby->release();
    _prepared.clear();
}

void SeekPlanner::readEvents() {
    for (auto& standby : _standbys) standby->drainEvents();
    settleWaitingSeeks();
    aimPrepared();
}

void SeekPlanner::renderFrames() {
    for (auto& standby : _standbys) standby->renderFrame();
}

void SeekPlanner::release() {
    for (auto& standby : _standbys) standby->close();
    _standbyDelay.stop();
    _hold.stop();
    _resumeAfterHold = false;
    releaseStandbys();
}

}  // namespace host::mpv
