#pragma once

#include <QByteArray>
#include <QString>
#include <atomic>

#include "speech_activity_cache.h"
#include "speech_activity_detection.h"

namespace host::speech_activity {

struct Analysis {
    QByteArray activity;  // one byte per 10 ms from the start of the video: 1 speech, 0 not
    bool fromCache = false;
};

// Where the detection library is: beside the program. Asks the application, so on the UI thread.
QString detectionLibraryBesideTheProgram();

// The speech activity of the video at `path`: from `cache` when it holds the file as it is now;
// otherwise detected by the library at `detectionLibrary` (loaded at the first detection; the
// first one loaded serves the process) and recorded in the cache. Stops between two packets once
// `cancelled` is set. Throws Failure: noAudio, unreadable or cancelled.
Analysis analyseSpeechActivity(const QString& path, const ActivityCache& cache, const QString& detectionLibrary,
                               const std::atomic_bool& cancelled, const DetectionOptions& options = {});

}  // namespace host::speech_activity
