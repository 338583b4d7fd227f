#pragma once

#include <qcoro/qcorotask.h>

#include <QObject>
#include <QString>
#include <QWidget>
#include <chrono>
#include <memory>
#include <optional>

namespace app {

class VideoEngine;

// The controller's playback state.
enum class VideoPlayerState { stopped, playing, paused, completed };

// "VideoPlayerState." followed by the value's name.
QString toString(VideoPlayerState state);

// The open video and the one engine instance behind it: opens, plays, pauses and seeks, and
// signals what changed. Every signal is sent after the field it names has its new value, so a
// receiver that reads it back sees what it was told.
class PlayerController : public QObject {
    Q_OBJECT
public:
    explicit PlayerController(QObject* parent = nullptr);
    ~PlayerController() override;

    // Opens the file afresh, even the one already open; an empty path changes nothing.
    QCoro::Task<> playVideo(QString path);
    // With the open path, toggles play and pause; with another one, opens it as playVideo does.
    QCoro::Task<> playerHandle(QString path);
    QCoro::Task<> seekTo(std::chrono::microseconds position);
    QCoro::Task<> pauseVideo();
    QCoro::Task<> resumeVideo();
    // Plays the open video at `speed` (1 is normal), the pitch kept; a video opened later starts
    // at 1.
    QCoro::Task<> setSpeed(double speed);
    // Pauses the open video once playback reaches `position`, once; none clears a stop not yet
    // reached. Exact to the frame, unlike a pause timed from the position reports.
    QCoro::Task<> pauseAt(std::optional<std::chrono::microseconds> position);
    // A seek to `position` will come soon, as a cue's next play or the next cue: the engine gets
    // ready to answer it at once. Nothing seen or heard changes. Only cue plays ask for it: a
    // drag of the slider must not make the engine decode where nobody goes back.
    QCoro::Task<> prepareAt(std::chrono::microseconds position);
    // Back to the start values; the dropped instance is paused, detached and released.
    void dispose();

    // What to show for an open result: a new view of the open instance's frames in a box of its
    // aspect ratio when the open succeeded, an empty view when it failed. The caller owns it.
    std::unique_ptr<QWidget> newView(bool opened) const;

    QString url() const { return _url; }
    // The file of the newest open, whether it is still opening, opened or failed; empty after
    // dispose. url() names it only once it has opened.
    QString openingUrl() const { return _openingUrl; }
    std::chrono::microseconds duration() const { return _duration; }
    std::chrono::microseconds position() const { return _position; }
    bool isInitialized() const { return _isInitialized; }
    VideoPlayerState state() const { return _state; }

signals:
    // The newest open has its result; older opens that a newer one replaced say nothing.
    void opened(bool ok);
    // The state the controller announces. The return to stopped when a new open or dispose
    // resets the controller is silent: the next announcement follows the open.
    void stateChanged(VideoPlayerState state);
    // A new whole second of the position (truncated), at most once per second and never while
    // the controller's own seek is in progress.
    void positionChanged(int seconds);
    // The open video's duration, taken when it opens; zero again after dispose.
    void durationChanged(std::chrono::microseconds duration);

private:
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
    int _positionListenerId = 0;
};

}  // namespace app
