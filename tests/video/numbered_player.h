#pragma once

// The real libmpv plug-in on small generated videos whose frames carry their own number in a band
// of white boxes, so that the frame on screen can be read back from the texture. Shared by the
// test programs of repeats and of prepared seeks; each includes it once and gets its own media,
// plug-in and environment.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <tessa/engine/plugin_registry.h>
#include <tessa/engine/texture.h>
#include <toolkit/texture_view.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMutex>
#include <QTemporaryDir>
#include <algorithm>
#include <atomic>
#include <clocale>
#include <cmath>
#include <limits>
#include <optional>

#include "platform/video_engine.h"
#include "player/video_player_utils.h"
#include "support/event_loop.h"
#include "support/frame_number.h"
#include "support/task_runner.h"
#include "test_videos.h"
#include "video_engine_plugin.h"

using app::VideoEngine;
using app::VideoPlayerUtils;
using namespace std::chrono_literals;
using testing_support::finish;
using testing_support::runUntil;

namespace {

constexpr int kFps = 24;
constexpr int kSeconds = 12;
constexpr int kFrames = kFps * kSeconds;
const testing_support::FrameNumberBand kBand{9, QSize(320, 180), 32, 48};  // frame numbers up to 511
const QSize kShown(320, 180);
constexpr double kFrameUs = 1e6 / kFps;
// Within one frame: a playing video may have moved on to the next frame by the time it answers.
constexpr double kOneFrame = kFrameUs + 1;
// A plain seek of a playing video reads its position a moment after it landed: on a busy machine
// that may be a frame later still. A swap answers with where the standby waited.
constexpr double kPlainSeekWhilePlaying = 2 * kFrameUs + 1;

// The start of frame n, rounded up to a whole microsecond, so that an exact seek there shows frame n.
std::chrono::microseconds frameStart(int n) {
    return std::chrono::microseconds(qint64(std::ceil(n * kFrameUs)));
}

// The number drawn into each frame: box b (32 of 320 pixels wide) is white when bit b is set.
int frameNumber(const QImage& image) {
    return testing_support::readFrameNumber(image, kBand);
}

// A video of `seconds` (12 by default) at 24 fps with its frame numbers drawn in, keyframes `gop`
// frames apart.
QString makeNumberedVideo(const QString& dir, const QString& name, int gop, bool audio, int seconds = kSeconds) {
    QString arguments = QStringLiteral("-f lavfi -i testsrc2=size=320x180:rate=%1:duration=%2").arg(kFps).arg(seconds);
    if (audio) arguments += QStringLiteral(" -f lavfi -i sine=frequency=440:duration=%1").arg(seconds);
    arguments += QStringLiteral(" -vf ") + testing_support::frameNumberFilters(kBand);
    arguments += QStringLiteral(" -c:v libx264 -preset ultrafast -g %1 -keyint_min %1 -sc_threshold 0 -pix_fmt yuv420p")
                     .arg(gop);
    if (audio) arguments += QStringLiteral(" -c:a aac -shortest");
    return testing_support::runFfmpeg(arguments + QStringLiteral(" -f mp4"), dir + QLatin1Char('/') + name);
}

class Media {
public:
    // Keyframes 2 s and 10 s apart, with a tone; and 10 s apart without sound.
    QString gop48() { return made("gop48.MP4", 48, true); }
    QString gop240() { return made("gop240.MP4", 240, true); }
    QString gop240Silent() { return made("gop240silent.MP4", 240, false); }
    // 20 s, keyframes 10 s apart: a cue late in the first gap still has 10 s of video after it,
    // for tests that let it play on while a busy machine gets a standby ready.
    QString gop240Long() { return made("gop240long.MP4", 240, true, 20); }

private:
    QString made(const QString& name, int gop, bool audio, int seconds = kSeconds) {
        const QString path = _dir.path() + QLatin1Char('/') + name;
        if (QFile::exists(path)) return path;
        return makeNumberedVideo(_dir.path(), name, gop, audio, seconds);
    }
    QTemporaryDir _dir;
};

Media* gMedia = nullptr;
tessa::PluginRegistrar* gRegistrar = nullptr;
host::VideoEnginePlugin* gPlugin = nullptr;

class RepeatEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        std::setlocale(LC_NUMERIC, "C");  // libmpv needs the C number format
        qputenv("TESSA_AUDIO_NULL", "1");
        gMedia = new Media();
        gRegistrar = new tessa::PluginRegistrar(QStringLiteral("VideoEnginePlugin"), nullptr);
        host::VideoEnginePlugin::registerWithRegistrar(gRegistrar);
        gPlugin = gRegistrar->findChild<host::VideoEnginePlugin*>();
    }
    void TearDown() override {
        VideoPlayerUtils::dispose();
        delete gRegistrar;
        delete gMedia;
    }
};

const auto* const gEnvironment = ::testing::AddGlobalTestEnvironment(new RepeatEnvironment);

// The engine library's own figures of the instance that paints into `textureId`; the library is
// loaded by the first open.
host::VideoEngineFigures figures(qint64 textureId) {
    host::VideoEngineFigures result;
    const QByteArray path =
        QDir(QCoreApplication::applicationDirPath()).filePath(host::kVideoEngineLibrary).toLocal8Bit();
    void* library = dlopen(path.constData(), RTLD_NOW | RTLD_NOLOAD);
    if (!library) return result;
    if (auto read = reinterpret_cast<host::ReadVideoEngineFigures>(dlsym(library, host::kReadVideoEngineFigures)))
        read(textureId, &result);
    dlclose(library);
    return result;
}

// The textures of the videos the test opened since the last look for cores left behind.
std::vector<qint64> gOpened;

// Every frame a texture is given, in order, noted on the engine's thread as it publishes it: a busy
// UI thread, which repaints only the newest of several, misses none here.
class FrameLog {
public:
    FrameLog() { _clock.start(); }
    void note(const QImage& frame) {
        const int number = frameNumber(frame);
        const QMutexLocker lock(&_mutex);
        _frames.push_back(number);
        _ms.push_back(_clock.elapsed());
    }
    std::size_t size() const {
        const QMutexLocker lock(&_mutex);
        return _frames.size();
    }
    bool empty() const { return size() == 0; }
    int operator[](std::size_t i) const {
        const QMutexLocker lock(&_mutex);
        return _frames.at(i);
    }
    int back() const {
        const QMutexLocker lock(&_mutex);
        return _frames.empty() ? -1 : _frames.back();
    }
    // When frame i was published, in milliseconds since the log began.
    qint64 msAt(std::size_t i) const {
        const QMutexLocker lock(&_mutex);
        return _ms.at(i);
    }

private:
    mutable QMutex _mutex;
    std::vector<int> _frames;
    std::vector<qint64> _ms;
    QElapsedTimer _clock;
};

// An opened engine instance whose frames arrive at a fixed size, with every frame it shows noted.
struct Player {
    std::shared_ptr<VideoEngine> engine;
    std::shared_ptr<tessa::Texture> texture;
    FrameLog shown;                  // the frame numbers published, in order
    std::atomic<int> mostHeard = 0;  // the most cores mpv reported unmuted at once, read at each frame
    qint64 textureId = 0;

    explicit Player(const QString& path) : engine(VideoEngine::file(path)) {
        const auto opened = finish(engine->initialize(), 15000);
        EXPECT_TRUE(opened->done && !opened->error) << path.toStdString();
        textureId = engine->textureId();
        gOpened.push_back(textureId);
        texture = tessa::TextureRegistry::instance().texture(textureId);
        if (!texture) return;
        texture->setDisplaySize(kShown);
        QObject::connect(
            texture.get(), &tessa::Texture::published, texture.get(),
            [this](const QImage& frame) {
                shown.note(frame);
                const int heard = figures().heardCores;  // of this video's cores
                for (int most = mostHeard; heard > most && !mostHeard.compare_exchange_weak(most, heard);) {
                }
            },
            Qt::DirectConnection);
        runUntil([this] { return frameNumber(texture->currentFrame()) == 0; }, 5000);
    }
    ~Player() {
        if (texture) QObject::disconnect(texture.get(), nullptr, texture.get(), nullptr);
        finish(engine->dispose());
    }
    int onScreen() const { return texture ? frameNumber(texture->currentFrame()) : -1; }
    qint64 position() const { return engine->value().position.count(); }
    host::VideoEngineFigures figures() const { return ::figures(textureId); }
};

// The videos the controller opens, followed through the views it hands out once each is
// initialised: every one counts as opened by the test, and the figures are those of the last.
class ControllerVideo {
public:
    ControllerVideo() {
        VideoPlayerUtils::initializedListener(this, [this](bool initialized, std::unique_ptr<QWidget> view) {
            const auto* shown = dynamic_cast<const toolkit::TextureView*>(view.get());
            if (!initialized || !shown) return;
            _textureId = shown->textureId();
            gOpened.push_back(_textureId);
        });
    }
    ~ControllerVideo() { VideoPlayerUtils::removeInitializedListener(this); }
    ControllerVideo(const ControllerVideo&) = delete;
    ControllerVideo& operator=(const ControllerVideo&) = delete;

    qint64 textureId() const { return _textureId; }
    host::VideoEngineFigures figures() const { return ::figures(_textureId); }

private:
    qint64 _textureId = 0;
};

// Every core of every video the test opened is gone, and so is every instance.
void expectNoCoresLeft() {
    for (const qint64 id : std::exchange(gOpened, {}))
        EXPECT_TRUE(runUntil([id] { return figures(id).liveCores == 0; }, 10000))
            << figures(id).liveCores << " cores alive of texture " << id;
    EXPECT_EQ(gPlugin->liveInstances(), 0);
}

// A seek and what it showed: the position it answered with and the frame on screen then.
struct Landing {
    qint64 position = -1;
    int frame = -1;
};

[[maybe_unused]] Landing seek(Player& player, std::chrono::microseconds target) {
    const auto outcome = finish(player.engine->seekTo(target), 15000);
    EXPECT_TRUE(outcome->done);
    EXPECT_FALSE(outcome->error);
    return {player.position(), player.onScreen()};
}

}  // namespace
