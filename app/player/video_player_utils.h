#pragma once

#include <qcoro/qcorotask.h>

#include <QString>
#include <QWidget>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <tuple>
#include <vector>

namespace app {

class VideoEngine;

// The controller's playback state.
enum class VideoPlayerState { stopped, playing, paused, completed };

// "VideoPlayerState." followed by the value's name.
QString toString(VideoPlayerState state);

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

// The one owner of the video engine instance: opens, plays, pauses and seeks, and tells
// its subscribers about open results, state changes and whole-second positions.
class VideoPlayerUtils {
public:
    static QCoro::Task<> playVideo(QString path);
    static QCoro::Task<> playerHandle(QString path);
    static QCoro::Task<> seekTo(std::chrono::microseconds position);
    static QCoro::Task<> pauseVideo();
    static QCoro::Task<> resumeVideo();
    // Plays the open video at `speed` (1 is normal), the pitch kept; a video opened later starts
    // at 1.
    static QCoro::Task<> setSpeed(double speed);
    // Pauses the open video once playback reaches `position`, once; none clears a stop not yet
    // reached. Exact to the frame, unlike a pause timed from the position reports.
    static QCoro::Task<> pauseAt(std::optional<std::chrono::microseconds> position);
    // A seek to `position` will come soon, as a cue's next play or the next cue: the engine gets
    // ready to answer it at once. Nothing seen or heard changes. Only cue plays ask for it: a
    // drag of the slider must not make the engine decode where nobody goes back.
    static QCoro::Task<> prepareAt(std::chrono::microseconds position);

    static void statusListener(ListenerKey key, ListenerStateModel::Listener listener);
    static void positionListener(ListenerKey key, ListenerPositionModel::Listener listener);
    static void initializedListener(ListenerKey key, ListenerInitializeModel::Listener listener);
    static void removeStatusListener(ListenerKey key);
    static void removePositionListener(ListenerKey key);
    static void removeInitializedListener(ListenerKey key);

    static void dispose();
    static QString formatDuration(int seconds);

    static QString url();
    // The file of the newest open, whether it is still opening, opened or failed; empty after
    // dispose. url() names it only once it has opened.
    static QString openingUrl();
    static std::chrono::microseconds duration();
    static std::chrono::microseconds position();
    static bool isInitialized();
    static VideoPlayerState state();

private:
    VideoPlayerUtils() = default;  // _internal
    static VideoPlayerUtils& _instance();

    QCoro::Task<> _openVideo(QString path);
    QCoro::Task<> _playerHandle(QString path);
    QCoro::Task<> _seekTo(std::chrono::microseconds position);
    QCoro::Task<> _pauseVideo();
    QCoro::Task<> _resumeVideo();
    QCoro::Task<> _setSpeed(double speed);
    QCoro::Task<> _pauseAt(std::optional<std::chrono::microseconds> position);
    QCoro::Task<> _prepareAt(std::chrono::microseconds position);
    void _resetController();
    void _initializeError();
    void _updateInitialize(bool flag);
    void _updatePlayerState(VideoPlayerState state);
    void _positionListener();
    // Detaches _positionListener from the instance and releases it (not waited for).
    void _releasePlayer();

    QString _url;
    QString _openingUrl;
    std::shared_ptr<VideoEngine> _player;
    VideoPlayerState _state = VideoPlayerState::stopped;
    bool _isInitialized = false;
    std::chrono::microseconds _duration{0};
    int _lastSecond = 0;
    std::chrono::microseconds _position{0};
    double _aspectRatio = 1.0;
    // The controller's own seeks in flight: overlapping seeks (a repeat's and a slider's) each
    // hold position reports back until the last of them completes.
    int _seeksInFlight = 0;
    // Where the engine was asked to pause by itself: the pause reaches the controller only as
    // the engine's report, not as the answer to a call of its own.
    std::optional<std::chrono::microseconds> _stopAt;
    // Records are shared with the notification under way, which calls only those still pooled.
    std::vector<std::shared_ptr<ListenerInitializeModel>> _initializedPool;
    std::vector<std::shared_ptr<ListenerStateModel>> _statusPool;
    std::vector<std::shared_ptr<ListenerPositionModel>> _positionPool;
    int _positionListenerId = 0;
};

}  // namespace app
