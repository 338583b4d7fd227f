#include "player/video_player_utils.h"

#include <tessa/engine/unawaited.h>
#include <toolkit/texture_view.h>

#include <algorithm>
#include <exception>

#include "platform/video_engine.h"
#include "player/lock_state.h"

namespace app {

namespace {
QCoro::Task<> nothing() {
    co_return;
}

template <typename Pool>
void removeByKey(Pool& pool, ListenerKey key) {
    std::erase_if(pool, [key](const auto& record) { return record->key == key; });
}

// Calls each listener of the pool in order of registration. A record that an earlier listener
// removed (its view taken down by a rebuild) is not called any more.
template <typename Pool, typename Call>
void notify(const Pool& pool, const Call& call) {
    const Pool snapshot = pool;
    for (const auto& record : snapshot)
        if (std::find(pool.begin(), pool.end(), record) != pool.end()) call(*record);
}
}  // namespace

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

ListenerStateModel ListenerStateModel::fromList(const std::tuple<ListenerKey, Listener>& list) {
    return {std::get<0>(list), std::get<std::tuple_size_v<std::tuple<ListenerKey, Listener>> - 1>(list)};
}
ListenerPositionModel ListenerPositionModel::fromList(const std::tuple<ListenerKey, Listener>& list) {
    return {std::get<0>(list), std::get<std::tuple_size_v<std::tuple<ListenerKey, Listener>> - 1>(list)};
}
ListenerInitializeModel ListenerInitializeModel::fromList(const std::tuple<ListenerKey, Listener>& list) {
    return {std::get<0>(list), std::get<std::tuple_size_v<std::tuple<ListenerKey, Listener>> - 1>(list)};
}

VideoPlayerUtils& VideoPlayerUtils::_instance() {
    static VideoPlayerUtils* instance = new VideoPlayerUtils();  // lives until the process ends
    return *instance;
}

// Opening -------------------------------------------------------------------------------

QCoro::Task<> VideoPlayerUtils::playVideo(QString path) {
    if (path.isEmpty()) return nothing();
    return _instance()._openVideo(std::move(path));
}

QCoro::Task<> VideoPlayerUtils::_openVideo(QString path) {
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
        _duration = player->value().duration;
        _aspectRatio = player->value().aspectRatio();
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

QCoro::Task<> VideoPlayerUtils::playerHandle(QString path) {
    return _instance()._playerHandle(std::move(path));
}

QCoro::Task<> VideoPlayerUtils::_playerHandle(QString path) {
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
        co_await _openVideo(std::move(path));
    }
}

void VideoPlayerUtils::_resetController() {
    if (_player) _releasePlayer();
    _url.clear();
    _state = VideoPlayerState::stopped;
    _seeksInFlight = 0;
    _stopAt.reset();
}

void VideoPlayerUtils::_releasePlayer() {
    const std::shared_ptr<VideoEngine> player = _player;
    if (player->value().isPlaying) tessa::unawaited(player->pause());
    player->removeListener(_positionListenerId);
    _positionListenerId = 0;
    tessa::unawaited(player->dispose());
}

void VideoPlayerUtils::_initializeError() {
    _state = VideoPlayerState::stopped;
    _updateInitialize(false);
}

// Notifying -----------------------------------------------------------------------------

void VideoPlayerUtils::_updateInitialize(bool flag) {
    _isInitialized = flag;
    notify(_initializedPool, [&](const ListenerInitializeModel& record) {
        std::unique_ptr<QWidget> view;
        if (flag)
            view = std::make_unique<toolkit::TextureView>(_player ? _player->textureId() : 0, _aspectRatio);
        else
            view = std::make_unique<QWidget>();
        record.listener(flag, std::move(view));
    });
}

void VideoPlayerUtils::_updatePlayerState(VideoPlayerState state) {
    _state = state;
    notify(_statusPool, [&](const ListenerStateModel& record) { record.listener(state); });
}

void VideoPlayerUtils::_positionListener() {
    // The controller's own seek is in progress.
    if (_seeksInFlight > 0 || !_player) return;
    _position = _player->value().position;
    // The end is where the engine says it is now: it may revise the duration after the open.
    const auto end = _player->value().duration;
    if ((_position == _duration || _position == end) && _state != VideoPlayerState::completed)
        _updatePlayerState(VideoPlayerState::completed);
    // The engine paused at the stop it was given. Checked against the stop, so that the pause
    // the engine reports just before the end of the video stays part of its completion.
    if (_stopAt && _position >= *_stopAt && !_player->value().isPlaying) {
        _stopAt.reset();
        if (_state == VideoPlayerState::playing) _updatePlayerState(VideoPlayerState::paused);
    }
    const int seconds = int(_position.count() / 1000000);
    if (seconds == _lastSecond) return;
    _lastSecond = seconds;
    notify(_positionPool, [&](const ListenerPositionModel& record) { record.listener(seconds); });
}

// Playback ------------------------------------------------------------------------------

QCoro::Task<> VideoPlayerUtils::seekTo(std::chrono::microseconds position) {
    return _instance()._seekTo(position);
}

QCoro::Task<> VideoPlayerUtils::_seekTo(std::chrono::microseconds position) {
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

QCoro::Task<> VideoPlayerUtils::pauseVideo() {
    return _instance()._pauseVideo();
}

QCoro::Task<> VideoPlayerUtils::_pauseVideo() {
    const std::shared_ptr<VideoEngine> player = _player;
    if (!player || !player->value().isPlaying) co_return;
    co_await player->pause();
    if (_player != player) co_return;
    _updatePlayerState(VideoPlayerState::paused);
}

QCoro::Task<> VideoPlayerUtils::resumeVideo() {
    return _instance()._resumeVideo();
}

QCoro::Task<> VideoPlayerUtils::_resumeVideo() {
    const std::shared_ptr<VideoEngine> player = _player;
    // Only an initialised video resumes: a failed or still-opening one must not report playing.
    if (!player || !player->value().isInitialized || player->value().isPlaying) co_return;
    co_await player->play();
    if (_player != player) co_return;
    _updatePlayerState(VideoPlayerState::playing);
}

QCoro::Task<> VideoPlayerUtils::setSpeed(double speed) {
    return _instance()._setSpeed(speed);
}

QCoro::Task<> VideoPlayerUtils::_setSpeed(double speed) {
    const std::shared_ptr<VideoEngine> player = _player;
    if (!player || !player->value().isInitialized) co_return;
    co_await player->setSpeed(speed);
}

QCoro::Task<> VideoPlayerUtils::pauseAt(std::optional<std::chrono::microseconds> position) {
    return _instance()._pauseAt(position);
}

QCoro::Task<> VideoPlayerUtils::_pauseAt(std::optional<std::chrono::microseconds> position) {
    const std::shared_ptr<VideoEngine> player = _player;
    if (!player || !player->value().isInitialized) co_return;
    _stopAt = position;
    co_await player->stopAt(position);
}

QCoro::Task<> VideoPlayerUtils::prepareAt(std::chrono::microseconds position) {
    return _instance()._prepareAt(position);
}

QCoro::Task<> VideoPlayerUtils::_prepareAt(std::chrono::microseconds position) {
    const std::shared_ptr<VideoEngine> player = _player;
    if (!player || !player->value().isInitialized) co_return;
    co_await player->prepare(position);
}

// Subscribing ---------------------------------------------------------------------------

void VideoPlayerUtils::statusListener(ListenerKey key, ListenerStateModel::Listener listener) {
    _instance()._statusPool.push_back(
        std::make_shared<ListenerStateModel>(ListenerStateModel::fromList({key, std::move(listener)})));
}
void VideoPlayerUtils::positionListener(ListenerKey key, ListenerPositionModel::Listener listener) {
    _instance()._positionPool.push_back(
        std::make_shared<ListenerPositionModel>(ListenerPositionModel::fromList({key, std::move(listener)})));
}
void VideoPlayerUtils::initializedListener(ListenerKey key, ListenerInitializeModel::Listener listener) {
    _instance()._initializedPool.push_back(
        std::make_shared<ListenerInitializeModel>(ListenerInitializeModel::fromList({key, std::move(listener)})));
}
void VideoPlayerUtils::removeStatusListener(ListenerKey key) {
    removeByKey(_instance()._statusPool, key);
}
void VideoPlayerUtils::removePositionListener(ListenerKey key) {
    removeByKey(_instance()._positionPool, key);
}
void VideoPlayerUtils::removeInitializedListener(ListenerKey key) {
    removeByKey(_instance()._initializedPool, key);
}

// Disposing -----------------------------------------------------------------------------

void VideoPlayerUtils::dispose() {
    VideoPlayerUtils& self = _instance();
    if (self._state == VideoPlayerState::playing && self._player) tessa::unawaited(self._player->pause());
    self._url.clear();
    self._openingUrl.clear();
    self._initializedPool.clear();
    self._statusPool.clear();
    self._positionPool.clear();
    lockState = false;
    self._state = VideoPlayerState::stopped;
    self._isInitialized = false;
    self._duration = std::chrono::microseconds(0);
    self._position = std::chrono::microseconds(0);
    self._lastSecond = 0;
    self._aspectRatio = 1.0;
    self._seeksInFlight = 0;
    self._stopAt.reset();
    // The dropped instance is also detached and released, so that no engine core outlives it.
    if (self._player) {
        self._player->removeListener(self._positionListenerId);
        self._positionListenerId = 0;
        tessa::unawaited(self._player->dispose());
    }
    self._player.reset();
}

QString VideoPlayerUtils::formatDuration(int seconds) {
    const int minutes = seconds / 60;
    int rest = seconds % 60;
    if (rest < 0) rest += 60;
    const auto twoDigits = [](int n) { return n < 10 ? QStringLiteral("0") + QString::number(n) : QString::number(n); };
    return twoDigits(minutes) + QStringLiteral(":") + twoDigits(rest);
}

// Getters -------------------------------------------------------------------------------

QString VideoPlayerUtils::url() {
    return _instance()._url;
}
QString VideoPlayerUtils::openingUrl() {
    return _instance()._openingUrl;
}
std::chrono::microseconds VideoPlayerUtils::duration() {
    return _instance()._duration;
}
std::chrono::microseconds VideoPlayerUtils::position() {
    return _instance()._position;
}
bool VideoPlayerUtils::isInitialized() {
    return _instance()._isInitialized;
}
VideoPlayerState VideoPlayerUtils::state() {
    return _instance()._state;
}

}  // namespace app
