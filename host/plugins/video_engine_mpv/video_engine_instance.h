#pragma once

#include <tessa/engine/method_channel.h>
#include <tessa/engine/texture.h>

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "engine_figures.h"
#include "mpv_core.h"
#include "mpv_requests.h"
#include "seek_planner.h"
#include "video_engine_core.h"

namespace host {

namespace video_channel = tessa::channels::video_engine;

// One mpv core playing one local file, and the standby cores for repeats (the seek planner's).
// Lives on the plug-in's engine thread: every method runs there, mpv's events arrive there through
// its wakeup callback and a queued call.
class VideoEngineInstance : public VideoEngineCore, private mpv::CoreEvents, private mpv::SeekPlanner::Player {
    Q_OBJECT
public:
    VideoEngineInstance(qint64 playerId, QString path, std::shared_ptr<tessa::Texture> texture);
    ~VideoEngineInstance() override;

    void start(const tessa::MethodResult& result, qint64 textureId) override;
    void handle(const tessa::MethodCall& call, const tessa::MethodResult& result) override;
    // The channel's instance methods.
    void handle(video_channel::Initialize, const tessa::MethodResult& result);
    void handle(video_channel::Value, const tessa::MethodResult& result);
    void handle(video_channel::Play, const tessa::MethodResult& result);
    void handle(video_channel::Pause, const tessa::MethodResult& result);
    void handle(video_channel::SeekTo, qint64 position, const tessa::MethodResult& result);
    void handle(video_channel::SetSpeed, double speed, const tessa::MethodResult& result);
    // A negative position clears the stop.
    void handle(video_channel::StopAt, qint64 position, const tessa::MethodResult& result);
    void handle(video_channel::Prepare, qint64 position, const tessa::MethodResult& result);
    // Detaches from mpv at once and destroys the cores on a pool thread.
    void release() override;

    // Called by mpv's wakeup callback (queued) and by the render update callback (queued), for
    // either core.
    void drainEvents();
    void renderFrame();
    // Renders the current frame at the texture's display size, new or not.
    void render();

private:
    struct PendingSeek {
        quint64 requestId;
        bool accepted = false;
        tessa::MethodResult result;
    };
    struct PauseChange {
        bool pause;
        tessa::MethodResult result;
    };

    // The active core's events.
    void propertyChanged(mpv::Property property, mpv::PropertyValue value) override;
    void fileLoaded() override { _fileLoaded = true; }
    void playbackRestarted() override;
    void fileEnded(bool failed, int error) override;
    void onEndOfFile();
    void onInitRead(int attempt, int which, const mpv::Reply& reply);
    void finishInitialize();
    void failInitialize(const QString& message);
    void onPauseChanged(const mpv::Reply& reply);
    void onSeekAccepted(const mpv::Reply& reply);
    void onLanded(const mpv::Reply& reply);
    // What the seek planner asks of the instance.
    bool activeSeeks() const override;
    bool playsOrWillPlay() const override;
    bool atEnd() const override { return _atEnd; }
    qint64 lastSeekTarget() const override { return _lastSeekTarget; }
    void seekActive(qint64 target, std::vector<tessa::MethodResult> results) override;
    void showFrame() override { render(); }
    void swappedIn(qint64 target, qint64 position, std::vector<tessa::MethodResult> results) override;
    void playOn(const tessa::MethodResult& result) override { handle(video_channel::Play{}, result); }
    void changePause(bool pause, const tessa::MethodResult& result);
    bool jumping() const;
    bool reachesStop(qint64 position);
    void pauseAtStop();
    void sendValue();
    QVariantMap currentValue();

    qint64 _playerId;
    QString _path;
    std::shared_ptr<tessa::Texture> _texture;
    // Counted from the first core on; read by the id of the texture, once it has one.
    std::shared_ptr<mpv::Figures> _figures = std::make_shared<mpv::Figures>();
    mpv::MpvRequests _requests;
    std::unique_ptr<mpv::MpvCore> _core;  // the active core: the one heard, reported and painted
    // Where seeks go, and the standbys.
    mpv::SeekPlanner _planner;

    // The value, as the engine contract describes it.
    qint64 _duration = 0;
    qint64 _position = 0;
    bool _playing = false;
    bool _initialized = false;
    int _width = 0;
    int _height = 0;
    bool _atEnd = false;
    qint64 _lastSeekTarget = -1;
    // The seek to zero that a play from the end sent; an end reported before its reply is stale.
    quint64 _restartRequest = 0;
    qint64 _seq = 0;

    // Where playback pauses once it gets there; -1 when nowhere.
    qint64 _stopAt = -1;
    // Where the present forward run of playback stands: the last position it reported, or the
    // target of the seek it starts from. A stop counts as reached only when a run passes it.
    qint64 _runFrom = 0;

    // Initialisation in progress: loading, then three reads after the first restart.
    std::optional<tessa::MethodResult> _initializing;
    int _initAttempt = 0;  // reads of an attempt that failed are not counted in the next
    bool _fileLoaded = false;
    int _initReadsLeft = 0;
    qint64 _initWidth = 0, _initHeight = 0;
    double _initDuration = 0;

    std::vector<PendingSeek> _seeks;
    std::map<quint64, std::vector<tessa::MethodResult>> _landing;  // time-pos read -> seeks it ends
    std::map<quint64, PauseChange> _pauseChanges;                  // set pause -> play/pause caller
    std::map<quint64, tessa::MethodResult> _speedChanges;          // set speed -> setSpeed caller

    QElapsedTimer _sinceLastReport;
};

}  // namespace host
