/*
 * Gives the whole process one player controller behind static functions and keeps the listeners
 * that follow it. Playback calls and getters pass straight through to that controller. Subscribing
 * connects a listener to one of three controller signals and stores the connection handle under
 * the caller's key in the pool for that signal, so news goes from controller to listener without
 * passing through the pools, which serve only for removal. Disposing empties the pools before it
 * resets the controller, and the instance stays usable afterwards.
 */
#include "player/video_player_utils.h"

#include <algorithm>

#include "player/lock_state.h"

namespace app {

namespace {
// Builds a record from a tuple's first and last items, so items in between would be ignored.
// Record must be brace-initializable from key and listener in that order. The tuple is const, so
// the listener is copied out of it.
template <typename Record>
Record recordFromList(const auto& list) {
    return {std::get<0>(list), std::get<std::tuple_size_v<std::decay_t<decltype(list)>> - 1>(list)};
}

// Drops each subscription under the key and keeps the rest in order; an unknown key changes
// nothing. The predicate disconnects as it selects, so a handle leaves the pool only once its
// listener is cut off.
void removeByKey(std::vector<std::pair<ListenerKey, QMetaObject::Connection>>& pool, ListenerKey key) {
    std::erase_if(pool, [key](const auto& subscription) {
        if (subscription.first != key) return false;
        QObject::disconnect(subscription.second);
        return true;
    });
}

// Destroying a QMetaObject::Connection does not break the connection, so each one is disconnected
// before the handles are cleared; otherwise the listeners would still be called with no handle
// left to remove them by.
void removeAll(std::vector<std::pair<ListenerKey, QMetaObject::Connection>>& pool) {
    for (const auto& subscription : pool) QObject::disconnect(subscription.second);
    pool.clear();
}
}  // namespace

ListenerStateModel ListenerStateModel::fromList(const std::tuple<ListenerKey, Listener>& list) {
    return recordFromList<ListenerStateModel>(list);
}
ListenerPositionModel ListenerPositionModel::fromList(const std::tuple<ListenerKey, Listener>& list) {
    return recordFromList<ListenerPositionModel>(list);
}
ListenerInitializeModel ListenerInitializeModel::fromList(const std::tuple<ListenerKey, Listener>& list) {
    return recordFromList<ListenerInitializeModel>(list);
}

VideoPlayerUtils& VideoPlayerUtils::_instance() {
    // Created on first use and not deleted, so the controller, a QObject, is not torn down during
    // static destruction, when the application object may already be gone.
    static VideoPlayerUtils* instance = new VideoPlayerUtils();  // lives until the process ends
    return *instance;
}

// Playback ------------------------------------------------------------------------------

QCoro::Task<> VideoPlayerUtils::playVideo(QString path) {
    // Hands back the controller's own task instead of awaiting it here, so the caller awaits the
    // playback work directly.
    return _instance()._controller.playVideo(std::move(path));
}
QCoro::Task<> VideoPlayerUtils::playerHandle(QString path) {
    return _instance()._controller.playerHandle(std::move(path));
}
QCoro::Task<> VideoPlayerUtils::seekTo(std::chrono::microseconds position) {
    return _instance()._controller.seekTo(position);
}
QCoro::Task<> VideoPlayerUtils::pauseVideo() {
    return _instance()._controller.pauseVideo();
}
QCoro::Task<> VideoPlayerUtils::resumeVideo() {
    return _instance()._controller.resumeVideo();
}
QCoro::Task<> VideoPlayerUtils::setSpeed(double speed) {
    return _instance()._controller.setSpeed(speed);
}
QCoro::Task<> VideoPlayerUtils::pauseAt(std::optional<std::chrono::microseconds> position) {
    return _instance()._controller.pauseAt(position);
}
QCoro::Task<> VideoPlayerUtils::prepareAt(std::chrono::microseconds position) {
    return _instance()._controller.prepareAt(position);
}

// Subscribing ---------------------------------------------------------------------------
// Qt keeps the guarantees the pools promise: receivers in order of connection, none called
// once disconnected, none connected during an emission called by it.

void VideoPlayerUtils::statusListener(ListenerKey key, ListenerStateModel::Listener listener) {
    VideoPlayerUtils& self = _instance();
    ListenerStateModel record = ListenerStateModel::fromList({key, std::move(listener)});
    // The controller is also the context object, so the connection is not tied to the subscriber's
    // lifetime: a subscriber whose listener captures it must remove its key before it is
    // destroyed.
    self._statusPool.emplace_back(record.key, QObject::connect(&self._controller, &PlayerController::stateChanged,
                                                               &self._controller, std::move(record.listener)));
}

void VideoPlayerUtils::positionListener(ListenerKey key, ListenerPositionModel::Listener listener) {
    VideoPlayerUtils& self = _instance();
    ListenerPositionModel record = ListenerPositionModel::fromList({key, std::move(listener)});
    self._positionPool.emplace_back(record.key, QObject::connect(&self._controller, &PlayerController::positionChanged,
                                                                 &self._controller, std::move(record.listener)));
}

void VideoPlayerUtils::initializedListener(ListenerKey key, ListenerInitializeModel::Listener listener) {
    VideoPlayerUtils& self = _instance();
    ListenerInitializeModel record = ListenerInitializeModel::fromList({key, std::move(listener)});
    const PlayerController* controller = &self._controller;
    self._initializedPool.emplace_back(record.key,
                                       QObject::connect(&self._controller, &PlayerController::opened, &self._controller,
                                                        [controller, listener = std::move(record.listener)](bool flag) {
                                                            // Runs once per subscriber, so two subscribers get
                                                            // two separate views of the same result. The
                                                            // captured controller pointer stays valid because
                                                            // the instance is not deleted.
                                                            listener(flag, controller->newView(flag));
                                                        }));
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
    // Listeners go first, so nothing the controller signals while it resets reaches them. Whoever
    // wants news afterwards has to subscribe again.
    removeAll(self._initializedPool);
    removeAll(self._statusPool);
    removeAll(self._positionPool);
    lockState = false;
    self._controller.dispose();
}

QString VideoPlayerUtils::formatDuration(int seconds) {
    // Minutes are not split into hours and may take more than two digits: 65 gives "01:05", 3725
    // gives "62:05" and 6000 gives "100:00".
    const int minutes = seconds / 60;
    int rest = seconds % 60;
    if (rest < 0) rest += 60;
    const auto twoDigits = [](int n) { return n < 10 ? QStringLiteral("0") + QString::number(n) : QString::number(n); };
    return twoDigits(minutes) + QStringLiteral(":") + twoDigits(rest);
}

// Getters -------------------------------------------------------------------------------

QString VideoPlayerUtils::url() {
    // A getter may be the first call of all: it then creates the controller and reads its start
    // values, such as an empty path, zero times and the stopped state.
    return _instance()._controller.url();
}
QString VideoPlayerUtils::openingUrl() {
    return _instance()._controller.openingUrl();
}
std::chrono::microseconds VideoPlayerUtils::duration() {
    return _instance()._controller.duration();
}
std::chrono::microseconds VideoPlayerUtils::position() {
    return _instance()._controller.position();
}
bool VideoPlayerUtils::isInitialized() {
    return _instance()._controller.isInitialized();
}
VideoPlayerState VideoPlayerUtils::state() {
    return _instance()._controller.state();
}

}  // namespace app
