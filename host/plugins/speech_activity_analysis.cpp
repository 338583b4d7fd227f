#include "speech_activity_analysis.h"

#include <tessa/channels/speech_activity.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>
#include <algorithm>
#include <cstdio>

#include "speech_activity_failure.h"

namespace errors = tessa::channels::speech_activity::error;

namespace host::speech_activity {

namespace {

struct Detection {
    DetectSpeech detect = nullptr;
    LongestActivity longestActivity = nullptr;
};

// Loads the detection library once; a failed load is tried again next time.
const Detection& detection(const QString& path) {
    static const Detection entries = [&path] {
        QLibrary library(path);
        Detection found;
        if (library.load()) {
            found.detect = reinterpret_cast<DetectSpeech>(library.resolve(kDetectSpeech));
            found.longestActivity = reinterpret_cast<LongestActivity>(library.resolve(kLongestActivity));
        }
        if (!found.detect || !found.longestActivity)
            throw Failure(errors::kUnreadable,
                          QStringLiteral("cannot load the speech detector: %1").arg(library.errorString()));
        return found;  // the library stays loaded for the rest of the process
    }();
    return entries;
}

// The detector holds speech on for 60 to 110 ms after it ends, and starts within 10 ms of it.
// Left in, that hang-over pulls every fit to the subtitles later by half of it; the ends are
// brought back by the least of it, and a run never loses its first frame.
constexpr int kHangOverFrames = 6;

void takeOffHangOver(QByteArray& activity) {
    const qsizetype size = activity.size();
    for (qsizetype i = 0; i < size;) {
        if (!activity[i]) {
            ++i;
            continue;
        }
        qsizetype end = i;
        while (end < size && activity[end]) ++end;
        for (qsizetype frame = std::max(i + 1, end - kHangOverFrames); frame < end; ++frame) activity[frame] = '\0';
        i = end;
    }
}

}  // namespace

QString detectionLibraryBesideTheProgram() {
    return QDir(QCoreApplication::applicationDirPath()).filePath(QLatin1String(kSpeechDetectionLibrary));
}

Analysis analyseSpeechActivity(const QString& path, const ActivityCache& cache, const QString& detectionLibrary,
                               const std::atomic_bool& cancelled, const DetectionOptions& options) {
    const QFileInfo file(path);
    const QString video = QDir::cleanPath(file.absoluteFilePath());
    const std::optional<FileStamp> stamp = stampOf(video);
    if (!stamp)
        throw Failure(errors::kUnreadable,
                      QStringLiteral("%1: %2").arg(
                          path, file.exists() ? QStringLiteral("not a file") : QStringLiteral("no such file")));
    const Detection& detector = detection(detectionLibrary);
    // An entry is believed only as far as the video's length allows (0 when the video does not
    // open: the detection then says why).
    const std::int64_t longest = detector.longestActivity(video, cancelled);
    if (longest > 0)
        if (std::optional<QByteArray> cached = cache.read(video, *stamp, longest)) return {std::move(*cached), true};

    DetectionOutcome outcome;
    detector.detect(video, cancelled, options, &outcome);
    if (!outcome.failureCode.isEmpty()) throw Failure(outcome.failureCode, outcome.failureMessage);
    takeOffHangOver(outcome.activity);
    // Without the cache the next analysis of this video takes as long as this one did.
    QString error;
    if (!cache.write(video, *stamp, outcome.activity, &error))
        std::fprintf(stderr, "speech activity: cannot write %s: %s\n", qPrintable(cache.fileFor(video)),
                     qPrintable(error));
    return {std::move(outcome.activity), false};
}

}  // namespace host::speech_activity
