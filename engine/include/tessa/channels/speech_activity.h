#pragma once

#include <tessa/engine/method_table.h>

// The speech activity of a video's sound: for each 10 ms of its first audio stream, whether
// someone speaks (1) or not (0). Found on a worker of the host, and kept in a cache per file
// until the file changes.
//
// One analysis runs at a time: an analyse while another runs cancels the earlier one. While one
// runs, {path, fraction} (0 to 1) is sent on kEvents every 100 ms or so.
namespace tessa::channels::speech_activity {

inline constexpr QLatin1StringView kName{"tessa/speech_activity"};
inline constexpr QLatin1StringView kEvents{"tessa/speech_activity/events"};

// Each byte of the activity covers this many milliseconds, from the start of the video.
inline constexpr int kFrameMs = 10;

namespace key {
inline constexpr QLatin1StringView kPath{"path"};
inline constexpr QLatin1StringView kActivity{"activity"};
inline constexpr QLatin1StringView kFromCache{"fromCache"};
inline constexpr QLatin1StringView kFraction{"fraction"};
}  // namespace key

namespace error {
// The file has no audio stream.
inline constexpr QLatin1StringView kNoAudio{"noAudio"};
// The file is missing, is not a media file, or its sound cannot be decoded.
inline constexpr QLatin1StringView kUnreadable{"unreadable"};
// Cancelled, or replaced by a later analyse.
inline constexpr QLatin1StringView kCancelled{"cancelled"};
}  // namespace error

// {activity: one byte per 10 ms, fromCache}; fails with kNoAudio, kUnreadable or kCancelled.
using Analyse = tessa::Method<"analyse", QVariantMap, tessa::Arg<QString, key::kPath>>;
// A running analyse fails with kCancelled.
using Cancel = tessa::Method<"cancel", void>;

using Methods = tessa::MethodTable<Analyse, Cancel>;

}  // namespace tessa::channels::speech_activity
