#pragma once

#include <tessa/channels/video_engine.h>
#include <tessa/engine/method_channel.h>
#include <tessa/engine/texture.h>

#include <QObject>
#include <QString>
#include <limits>
#include <memory>

namespace host {

// What the plug-in asks of one video engine core. The libmpv implementation lives in its own
// shared library, loaded the first time a video is opened: libmpv brings some two hundred
// libraries with it, and loading them at start would double the time to the first window.
class VideoEngineCore : public QObject {
public:
    ~VideoEngineCore() override = default;

    virtual void start(const tessa::MethodResult& result, qint64 textureId) = 0;
    // Answers a call of one of the channel's instance methods (InstanceMethods in
    // tessa/channels/video_engine.h), on the engine thread; the core answers each row with a
    // handle overload of its own.
    virtual void handle(const tessa::MethodCall& call, const tessa::MethodResult& result) = 0;
    // Detaches from the engine at once; the engine itself is torn down in the background.
    virtual void release() = 0;
};

// The one entry point of the engine library.
using CreateVideoEngineCore = VideoEngineCore* (*)(qint64 playerId, const QString& path,
                                                   std::shared_ptr<tessa::Texture> texture);
inline constexpr const char* kCreateVideoEngineCore = "tessa_create_video_engine_core";
inline constexpr const char* kVideoEngineLibrary = "libtessa_video_engine_mpv.so";

// What one instance of the engine library holds right now, for tests and benchmarks: its mpv
// cores alive (active and standby, including those still being destroyed after it is gone),
// its standby cores ready at their target, the seeks a standby core answered so far, the playback
// speed mpv reported last for its active and for a standby core (0 before any report), and for
// its active core the difference between sound and picture mpv reported last (avsync, seconds)
// and the sound's position when it last paused (audio-pts, seconds); NaN before any, or without
// sound.
struct VideoEngineFigures {
    int liveCores = 0;
    int heardCores = 0;  // cores mpv reports unmuted
    int readyStandbys = 0;
    qint64 swaps = 0;
    double activeSpeed = 0;
    double standbySpeed = 0;
    double activeAvsync = std::numeric_limits<double>::quiet_NaN();
    double audioAtPause = std::numeric_limits<double>::quiet_NaN();
};
// The instance is the one that paints into texture `textureId`; once it is gone with all its
// cores, every count is zero.
using ReadVideoEngineFigures = void (*)(qint64 textureId, VideoEngineFigures* figures);
inline constexpr const char* kReadVideoEngineFigures = "tessa_video_engine_figures";

}  // namespace host
