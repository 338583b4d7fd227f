#pragma once

#include "speech_activity_detection.h"

namespace host::speech_activity {

// The most frames detectSpeech gives for the file at `path`. Throws Failure as detectSpeech does.
std::int64_t longestActivity(const QString& path, const std::atomic_bool& cancelled);

// The speech activity of the first audio stream of the file at `path`, the parts of a long file
// analysed in parallel and joined. Throws Failure: noAudio, unreadable or cancelled.
QByteArray detectSpeech(const QString& path, const std::atomic_bool& cancelled, const DetectionOptions& options = {});

}  // namespace host::speech_activity
