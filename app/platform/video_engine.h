#pragma once

#include <qcoro/qcorotask.h>
#include <tessa/channels/video_engine.h>

#include <QObject>
#include <QSize>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace app {

// What a video engine instance reports about itself.
struct VideoEngineValue {
    std::chrono::microseconds duration{0};
    std::chrono::microseconds position{0};
    bool isPlaying = false;
    bool isInitialized = false;
    QSize size;  // frame size in pixels; zero until initialised

    // Frame width ÷ height; 1.0 while not initialised, when a side is 0 or the ratio is not positive.
    double aspectRatio() const;
};

// App's client of the video engine plug-in: one instance per opened file. Made through
// file(); the engine's instance is created by initialize() and released by dispose().
class VideoEngine : public QObject, public std::enable_shared_from_this<VideoEngine> {
    Q_OBJECT
public:
    using Listener = std::function<void()>;

    static std::shared_ptr<VideoEngine> file(QString path);
    ~VideoEngine() override;

    const QString& path() const { return _path; }
    const VideoEngineValue& value() const { return _value; }
    // The texture that receives the frames; 0 before initialize() created the engine instance.
    qint64 textureId() const { return _textureId; }

    // Fails (tessa::PlatformError) when the file cannot be opened as a video.
    QCoro::Task<> initialize();
    QCoro::Task<> play();
    QCoro::Task<> pause();
    QCoro::Task<> seekTo(std::chrono::microseconds position);
    // Plays at `speed` (1 is normal), the pitch kept.
    QCoro::Task<> setSpeed(double speed);
    // Pauses once playback reaches `position`; none clears a stop not yet reached.
    QCoro::Task<> stopAt(std::optional<std::chrono::microseconds> position);
    // A seek to `position` is coming soon: the engine gets ready to answer it at once.
    QCoro::Task<> prepare(std::chrono::microseconds position);
    // Releases the engine instance; nothing more is reported afterwards.
    QCoro::Task<> dispose();

    // Calls one of the engine instance's methods (a row of the channel's InstanceMethods) with
    // its arguments, and takes the value it answers. Does nothing before initialize() or after
    // dispose().
    template <typename Row, typename... Values>
    QCoro::Task<> call(const Values&... values) {
        return callTask(shared_from_this(), Row::name, Row::arguments(values...).toMap());
    }

    // The change handlers, called on every change of the value.
    int addListener(Listener listener);
    void removeListener(int id);

private:
    explicit VideoEngine(QString path);
    static QCoro::Task<> initializeTask(std::shared_ptr<VideoEngine> self);
    static QCoro::Task<> callTask(std::shared_ptr<VideoEngine> self, QString method, QVariantMap args);
    void apply(const QVariant& value);

    QString _path;
    VideoEngineValue _value;
    qint64 _playerId = 0;
    qint64 _textureId = 0;
    qint64 _seq = 0;
    bool _released = false;
    quint64 _subscription = 0;
    int _nextListener = 1;
    std::vector<std::pair<int, Listener>> _listeners;
};

}  // namespace app
