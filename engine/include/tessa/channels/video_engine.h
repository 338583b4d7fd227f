#pragma once

#include <tessa/engine/method_table.h>

// The video engine channel, as both sides speak it: one video engine instance per opened file.
//
// A value is {playerId, seq, duration, position (microseconds), isPlaying, isInitialized, width,
// height}; it is also sent on the event stream kEvents on every change, and a reading with a
// lower seq than one already held is older.
namespace tessa::channels::video_engine {

inline constexpr QLatin1StringView kName{"tessa/video_engine"};
inline constexpr QLatin1StringView kEvents{"tessa/video_engine/events"};

namespace key {
inline constexpr QLatin1StringView kPath{"path"};
inline constexpr QLatin1StringView kPlayerId{"playerId"};
inline constexpr QLatin1StringView kTextureId{"textureId"};
inline constexpr QLatin1StringView kPosition{"position"};
inline constexpr QLatin1StringView kSpeed{"speed"};
inline constexpr QLatin1StringView kSeq{"seq"};
inline constexpr QLatin1StringView kDuration{"duration"};
inline constexpr QLatin1StringView kIsPlaying{"isPlaying"};
inline constexpr QLatin1StringView kIsInitialized{"isInitialized"};
inline constexpr QLatin1StringView kWidth{"width"};
inline constexpr QLatin1StringView kHeight{"height"};
}  // namespace key

using PlayerId = tessa::Arg<qint64, key::kPlayerId>;
using Position = tessa::Arg<qint64, key::kPosition>;  // microseconds

// The channel's own methods.
// {playerId, textureId}
using Create = tessa::Method<"create", QVariantMap, tessa::Arg<QString, key::kPath>>;
// The engine is torn down in the background.
using Dispose = tessa::Method<"dispose", void, PlayerId>;

using Methods = tessa::MethodTable<Create, Dispose>;

// The methods of one instance. Each call carries the instance's PlayerId beside the arguments
// its row lists, and each answers with a value.
//
// Fails when the file cannot be opened as a video.
using Initialize = tessa::Method<"initialize", QVariantMap>;
using Value = tessa::Method<"value", QVariantMap>;
using Play = tessa::Method<"play", QVariantMap>;
using Pause = tessa::Method<"pause", QVariantMap>;
// Answers once playback restarted at the target.
using SeekTo = tessa::Method<"seekTo", QVariantMap, Position>;
// Plays at `speed` (0.25 to 4, 1 is normal) with the pitch kept, from now on and after every
// later seek. A speed that is not a number arrives as NaN.
using SetSpeed = tessa::Method<"setSpeed", QVariantMap, tessa::Arg<double, key::kSpeed>>;
// Once playback reaches the position it pauses there, once; a later stopAt replaces it, -1
// clears it.
using StopAt = tessa::Method<"stopAt", QVariantMap, Position>;
// A seek to the position is coming: the engine gets ready to answer it at once. It changes
// nothing that is seen or heard; of several, the last two count.
using Prepare = tessa::Method<"prepare", QVariantMap, Position>;

using InstanceMethods = tessa::MethodTable<Initialize, Value, Play, Pause, SeekTo, SetSpeed, StopAt, Prepare>;

}  // namespace tessa::channels::video_engine
