#include "player/player_controller.h"

#include <tessa/engine/unawaited.h>
#include <toolkit/texture_view.h>

#include <exception>

#include "platform/video_engine.h"

namespace app {

QString toString(VideoPlayerState state) {
    switch (state) {
        case VideoPlayerState::stopped:
            return QStringLiteral("VideoPlayerState.stopped");
        case VideoPlayerState::playing:
            return QStringLiteral("VideoPlayerState.playing");
        case VideoPlayerState::paused:
            return QStringLiteral("VideoPlayerState.paused");
        case VideoPlayerState::completed:
            return QStringLiteral("VideoPlayerState.completed");
    }
    return {};
}

PlayerController::PlayerController(QObject* parent) : QObject(parent) {}

PlayerController::~PlayerController() {
    // The instance's change handler points here.
    if (_player) _releasePlayer();
}

// Opening -------------------------------------------------------------------------------

QCoro::Task<> PlayerController::playVideo(QString path) {
    if (path.isEmpty()) co_return;
    // Release what was open.
    _resetController();
    _openingUrl = path;
    // A new engine instance for the file.
    const std::shared_ptr<VideoEngine> player = VideoEngine::file(path);
    _player = player;
    // A newer open may start while this one waits; only the newest instance reports, so
    // every step after a wait first checks that this instance is still the one held.
    bool failed = false;
    try {
        // Initialise and wait.
        co_await player->initialize();
        if (_player != player) co_return;
        _isInitialized = true;
        _url = path;
        _positionListenerId = player->addListener([this] { _positionListener(); });
        const auto duration = player->value().duration;
        _aspectRatio = player->value().aspectRatio();
        if (duration != _duration) {
            _duration = duration;
            emit durationChanged(_duration);
        }
        if (_player != player) co_return;  // a receiver of the duration opened another video
        _updateInitialize(true);
        // Start playback and wait.
        co_await player->play();
        if (_player != player) co_return;
        _updatePlayerState(VideoPlayerState::playing);
    } catch (...) {
        failed = true;
    }
    if (failed && _player == player) _initializeError();
}

QCoro::Task<> PlayerController::playerHandle(QString path) {
    if (path == _url) {
        // The open video: toggle play and pause.
        const std::shared_ptr<VideoEngine> player = _player;
        if (!player) co_return;
        // A failed or still-opening instance has nothing to play: it must not report playing.
        if (!player->value().isInitialized) co_return;
        // At the end the engine may still say playing for a moment: the ended video plays again.
        if (player->value().isPlaying && _state != VideoPlayerState::completed) {
            co_await player->pause();
            if (_player != player) co_return;
            _updatePlayerState(VideoPlayerState::paused);
        } else {
            co_await player->play();
            if (_player != player) co_return;
            _updatePlayerState(VideoPlayerState::playing);
        }
    } else if (!path.isEmpty()) {
        co_await playVideo(std::move(path));
    }
}

void PlayerController::_resetController() {
    if (_player) _releasePlayer();
    _url.clear();
    _state = VideoPlayerState::stopped;
    _seeksInFlight = 0;
    _stopAt.reset();
}

void PlayerController::_releasePlayer() {
    const std::shared_ptr<VideoEngine> player = _player;
    if (player->value().isPlaying) tessa::unawaited(player->pause());
    player->removeListener(_positionListenerId);
    _positionListenerId = 0;
    tessa::unawaited(player->dispose());
}

void PlayerController::_initializeError() {
    _state = VideoPlayerState::stopped;
    _updateInitialize(false);
}

// Notifying -----------------------------------------------------------------------------

void PlayerController::_updateInitialize(bool flag) {
    _isInitialized = flag;
    emit opened(flag);
}

std::unique_ptr<QWidget> PlayerController::newView(bool opened) const {
    if (!opened) return std::make_unique<QWidget>();
    return std::make_unique<toolkit::TextureView>(_player ? _player->textureId() : 0, _aspectRatio);
}

void PlayerController::_updatePlayerState(VideoPlayerState state) {
    _state = state;
    emit stateChanged(state);
}

void PlayerController::_positionListener() {
    // The controller's own seek is in progress.
    if (_seeksInFlight > 0 || !_player) return;
    _position = _player->value().position;
    // The end is where the engine says it is now: it may revise the duration after the open.
    const auto end = _player->value().duration;
    if ((_position == _duration || _position == end) && _state != VideoPlayerState::completed)
        _updatePlayerState(VideoPlayerState::completed);
    // A receiver of the completion may have dropped the instance (a dispose).
    if (!_player) return;
    // The engine paused at the stop it was given. Checked against the stop, so that the pause
    // the engine reports just before the end of the video stays part of its completion.
    if (_stopAt && _position >= *_stopAt && !_player->value().isPlaying) {
        _stopAt.reset();
        if (_state == VideoPlayerState::playing) _updatePlayerState(VideoPlayerState::paused);
    }
    const int seconds = int(_position.count() / 1000000);
    if (seconds == _lastSecond) return;
    _lastSecond = seconds;
    emit positionChanged(seconds);
}

// Playback ------------------------------------------------------------------------------

QCoro::Task<> PlayerController::seekTo(std::chrono::microseconds position) {
    const std::shared_ptr<VideoEngine> player = _player;
    if (!player || _url.isEmpty()) co_return;
    ++_seeksInFlight;
    std::exception_ptr failure;
    try {
        co_await player->seekTo(position);
    } catch (...) {
        failure = std::current_exception();
    }
    // Counted down on failure too: a failed seek must not silence position reports for good.
    // A newer open has already cleared the count and may be seeking itself.
    if (_player == player && _seeksInFlight > 0) --_seeksInFlight;
    if (failure) std::rethrow_exception(failure);
    // The engine's report of the new position came while the seek was running and was ignored;
    // a paused video sends no other. So the last seek in flight to finish takes the position
    // itself (that of the newest target, and with it the end, when it sought there).
    if (_player == player && _seeksInFlight == 0) _positionListener();
}

QCoro::Task<> PlayerController::pauseVideo() {
    const std::shared_ptr<VideoEngine> player = _player;
    if (!player || !player->value().isPlaying) co_return;
    co_await player->pause();
    if (_player != player) co_return;
    _updatePlayerState(VideoPlayerState::paused);
}

QCoro::Task<> PlayerController::resumeVideo() {
    const std::shared_ptr<VideoEngine> player = _player;
    // Only an initialised video resumes: a failed or still-opening one must not report playing.
    if (!player || !player->value().isInitialized || player->value().isPlaying) co_return;
    co_await player->play();
    if (_player != player) co_return;
    _updatePlayerState(VideoPlayerState::playing);
}

QCoro::Task<> PlayerController::setSpeed(double speed) {
    const std::shared_ptr<VideoEngine> player = _player;
    if (!player || !player->value().isInitialized) co_return;
    co_await player->setSpeed(speed);
}

QCoro::Task<> PlayerController::pauseAt(std::optional<std::chrono::microseconds> position) {
    const std::shared_ptr<VideoEngine> player = _player;
    if (!player || !player->value().isInitialized) co_return;
    _stopAt = position;
    co_await player->stopAt(position);
}

QCoro::Task<> PlayerController::prepareAt(std::chrono::microseconds position) {
    const std::shared_ptr<VideoEngine> player = _player;
    if (!player || !player->value().isInitialized) co_return;
    co_await player->prepare(position);
}

// Disposing -----------------------------------------------------------------------------

void PlayerController::dispose() {
    if (_state == VideoPlayerState::playing && _player) tessa::unawaited(_player->pause());
    _url.clear();
    _openingUrl.clear();
    _state = VideoPlayerState::stopped;
    _isInitialized = false;
    _position = std::chrono::microseconds(0);
    _lastSecond = 0;
    _aspectRatio = 1.0;
    _seeksInFlight = 0;
    _stopAt.reset();
    // The dropped instance is also detached and released, so that no engine core outlives it.
    if (_player) {
        _player->removeListener(_positionListenerId);
        _positionListenerId = 0;
        tessa::unawaited(_player->dispose());
    }
    _player.reset();
    if (_duration != std::chrono::microseconds(0)) {
        _duration = std::chrono::microseconds(0);
        emit durationChanged(_duration);
    }
}

}  // namespace app
