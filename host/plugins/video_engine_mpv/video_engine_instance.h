#pragma once

#include <tessa/engine/method_channel.h>
#include <tessa/engine/texture.h>

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "video_engine_core.h"

struct mpv_handle;
struct mpv_render_context;
struct mpv_event;

namespace host {

// One mpv core playing one local file. Lives on the plug-in's engine thread: every method
// runs there, mpv's events arrive there through its wakeup callback and a queued call.
class VideoEngineInstance : public VideoEngineCore {
    Q_OBJECT
public:
    VideoEngineInstance(qint64 playerId, QString path, std::shared_ptr<tessa::Texture> texture);
    ~VideoEngineInstance() override;

    void start(const tessa::MethodResult& result, qint64 textureId) override;
    void initialize(const tessa::MethodResult& result) override;
    void value(const tessa::MethodResult& result) override;
    void play(const tessa::MethodResult& result) override;
    void pause(const tessa::MethodResult& result) override;
    void seekTo(qint64 position, const tessa::MethodResult& result) override;
    // Detaches from mpv at once and destroys the core on a pool thread.
    void release() override;

    // Called by mpv's wakeup callback (queued) and by the render update callback (queued), for
    // either core.
    void drainEvents();
    void renderFrame();
    // Renders the current frame at the texture's display size, new or not.
    void render();

private:
    // A second core for the same file, paused and muted at the target of the last exact seek. A
    // repeat seeks there again: the cores swap, instead of decoding from the keyframe once more.
    // It never paints into the texture and is never heard while it waits.
    struct Standby {
        mpv_handle* core = nullptr;
        mpv_render_context* render = nullptr;
        bool making = false;  // being created on a pool thread
        qint64 target = -1;   // where it is to wait; -1 when nowhere
        qint64 heading = -1;  // the target of the load or seek in flight; -1 when idle
        quint64 request = 0;  // that load or seek; a restart counts once it was accepted
        bool accepted = false;
        quint64 positionRead = 0;
        bool ready = false;   // waiting at the target, its frame there decoded
        bool atEnd = false;   // its end of file was reached: it cannot stand in
        bool broken = false;  // it failed; released once its events are handled
        qint64 position = 0;  // where it waits
        qint64 anchor = -1;   // the last target it was sent to
    };
    struct MadeCore;
    struct Handoff;

    struct PendingSeek {
        quint64 requestId;
        bool accepted = false;
        tessa::MethodResult result;
    };

    void handleEvent(const mpv_event& event);
    void handleStandbyEvent(const mpv_event& event);
    void aimStandby(qint64 target);
    void dropStandby();
    void makeStandby();
    void standbyMade(const std::shared_ptr<MadeCore>& made);
    void seekStandby();
    void onStandbyRestart();
    void setStandbyReady(bool ready);
    void releaseStandby();
    void renderStandby();
    void swapCores(std::vector<tessa::MethodResult> results, bool playing);
    bool playingAsAsked() const;
    void parkSeek(qint64 target, const tessa::MethodResult& result);
    void settleParkedSeeks();
    void seekActive(qint64 target, std::vector<tessa::MethodResult> results);
    void handlePropertyChange(quint64 property, const void* data, int format);
    void handleReply(quint64 requestId, int error, const void* data, int format);
    void onPlaybackRestart();
    void onEndOfFile();
    void finishInitialize();
    void failInitialize(const QString& message);
    quint64 commandAsync(std::initializer_list<const char*> args);
    quint64 commandAsync(mpv_handle* core, std::initializer_list<const char*> args);
    quint64 getPropertyAsync(const char* name, int format);
    quint64 getPropertyAsync(mpv_handle* core, const char* name, int format);
    quint64 setPauseAsync(bool pause);
    quint64 setFlagAsync(mpv_handle* core, const char* name, bool value);
    void sendValue();
    QVariantMap currentValue();
    qint64 toMicroseconds(double seconds) const;

    qint64 _playerId;
    QString _path;
    std::shared_ptr<tessa::Texture> _texture;
    mpv_handle* _core = nullptr;  // the active core: the one heard, reported and painted
    mpv_render_context* _render = nullptr;
    Standby _standby;
    // A standby is made only once playback has stayed on a landed seek for a moment: a run of
    // seeks (the slider dragged, a search) would otherwise make one after each landing and take
    // the CPU from the next seek.
    QTimer _standbyDelay;
    // Seeks to the target the standby is still on its way to: they wait for it, the active core
    // held still and silent meanwhile, as during a seek of its own.
    std::vector<tessa::MethodResult> _parked;
    qint64 _parkedTarget = -1;
    bool _parkedPlaying = false;  // whether the video plays on once they land
    std::shared_ptr<Handoff> _handoff;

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

    // Initialisation in progress: loading, then three reads after the first restart.
    std::optional<tessa::MethodResult> _initializing;
    bool _fileLoaded = false;
    quint64 _initReads[3] = {0, 0, 0};
    int _initReadsLeft = 0;
    qint64 _initWidth = 0, _initHeight = 0;
    double _initDuration = 0;

    std::vector<PendingSeek> _seeks;
    std::map<quint64, std::vector<tessa::MethodResult>> _positionReads;  // time-pos read -> seeks it ends
    struct PauseChange {
        bool pause;
        tessa::MethodResult result;
    };
    std::map<quint64, PauseChange> _pauseChanges;  // set pause -> play/pause caller
    quint64 _nextRequest = 1000;

    QElapsedTimer _sinceLastReport;
};

}  // namespace host
