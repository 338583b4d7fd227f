#pragma once

#include <qcoro/qcorotask.h>

#include <QMetaObject>
#include <QString>
#include <QWidget>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <tuple>
#include <utility>
#include <vector>

#include "player/player_controller.h"

namespace app {

// A subscriber's identity: the subscribing object.
using ListenerKey = const void*;

struct ListenerStateModel {
    using Listener = std::function<void(VideoPlayerState)>;
    ListenerKey key = nullptr;
    Listener listener;
    // key = the list's first item, listener = its last.
    static ListenerStateModel fromList(const std::tuple<ListenerKey, Listener>& list);
};

struct ListenerPositionModel {
    using Listener = std::function<void(int seconds)>;
    ListenerKey key = nullptr;
    Listener listener;
    static ListenerPositionModel fromList(const std::tuple<ListenerKey, Listener>& list);
};

struct ListenerInitializeModel {
    // The subscriber owns the view it receives.
    using Listener = std::function<void(bool initialized, std::unique_ptr<QWidget> view)>;
    ListenerKey key = nullptr;
    Listener listener;
    static ListenerInitializeModel fromList(const std::tuple<ListenerKey, Listener>& list);
};

// The process's one player controller, reached through class-level operations: opens, plays,
// pauses and seeks, and tells its subscribers about open results, state changes and
// whole-second positions.
//
// Subscribers are called in order of registration. A key may subscribe more than once; removing
// a key removes all its subscriptions. A subscription removed while a notification is under way
// is not called any more; one made during it hears only the next one.
class VideoPlayerUtils {
public:
    static QCoro::Task<> playVideo(QString path);
    static QCoro::Task<> playerHandle(QString path);
    static QCoro::Task<> seekTo(std::chrono::microseconds position);
    static QCoro::Task<> pauseVideo();
    static QCoro::Task<> resumeVideo();
    static QCoro::Task<> setSpeed(double speed);
    static QCoro::Task<> pauseAt(std::optional<std::chrono::microseconds> position);
    static QCoro::Task<> prepareAt(std::chrono::microseconds position);

    static void statusListener(ListenerKey key, ListenerStateModel::Listener listener);
    static void positionListener(ListenerKey key, ListenerPositionModel::Listener listener);
    // Each subscriber gets a view of its own with each result.
    static void initializedListener(ListenerKey key, ListenerInitializeModel::Listener listener);
    static void removeStatusListener(ListenerKey key);
    static void removePositionListener(ListenerKey key);
    static void removeInitializedListener(ListenerKey key);

    // Resets the controller, removes every subscriber and unlocks the overlay controls.
    static void dispose();
    static QString formatDuration(int seconds);

    static QString url();
    static QString openingUrl();
    static std::chrono::microseconds duration();
    static std::chrono::microseconds position();
    static bool isInitialized();
    static VideoPlayerState state();

private:
    // A pool: each subscription is a connection to one of the controller's signals, kept under
    // its key.
    using Pool = std::vector<std::pair<ListenerKey, QMetaObject::Connection>>;

    VideoPlayerUtils() = default;  // _internal
    static VideoPlayerUtils& _instance();

    PlayerController _controller;
    Pool _initializedPool;
    Pool _statusPool;
    Pool _positionPool;
};

}  // namespace app
