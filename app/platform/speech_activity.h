#pragma once

#include <qcoro/qcorotask.h>

#include <QByteArray>
#include <QObject>
#include <QString>
#include <chrono>
#include <functional>

namespace app {

// App's client of the host's speech activity: for each 10 ms of a video's sound, whether someone
// speaks. The host analyses one video at a time, off the UI thread, and keeps what it found in a
// cache until the file changes.
class SpeechActivity {
public:
    // Each byte of an activity covers this much of the video, from its start.
    static constexpr std::chrono::milliseconds kFrame{10};

    struct Analysis {
        QByteArray activity;  // one byte per kFrame: 1 speech, 0 not
        bool fromCache = false;
    };

    // The activity of the video at `path`. Fails with tessa::PlatformError, code "noAudio" (the
    // file has no sound), "unreadable" (missing, not a media file, its sound does not decode) or
    // "cancelled" (by cancel() or by a later analyse); tessa::MissingPluginError without the host.
    static QCoro::Task<QByteArray> analyse(QString path);
    // The same, with whether it came from the cache.
    static QCoro::Task<Analysis> analysis(QString path);
    // Cancels the running analysis, if any; its analyse fails with "cancelled".
    static QCoro::Task<> cancel();

    // Calls `progress` with the video's path and the fraction done (0 to 1), on the UI thread,
    // every 100 ms or so while an analysis runs, until stopListening(context) or the end of
    // `context`.
    static void listenProgress(QObject* context, std::function<void(const QString& path, double fraction)> progress);
    static void stopListening(QObject* context);
};

}  // namespace app
