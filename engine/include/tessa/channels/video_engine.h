#pragma once

#include <QLatin1String>

// The video engine channel, as both sides speak it: one video engine instance per opened file.
//
//   create {path}                   -> {playerId, textureId}
//   initialize {playerId}           -> value; fails when the file cannot be opened as a video
//   value / play / pause {playerId} -> value
//   seekTo {playerId, position}     -> value once playback restarted at the target (microseconds)
//   setSpeed {playerId, speed}      -> value; plays at `speed` (0.25 to 4, 1 is normal) with the
//                                      pitch kept, from now on and after every later seek
//   stopAt {playerId, position}     -> value; once playback reaches `position` (microseconds) it
//                                      pauses there, once; a later stopAt replaces it, -1 clears it
//   prepare {playerId, position}    -> value; a seek to `position` (microseconds) is coming: the
//                                      engine gets ready to answer it at once. It changes nothing
//                                      that is seen or heard; of several, the last two count
//   dispose {playerId}              -> nothing; the engine is torn down in the background
//
// A value is {playerId, seq, duration, position (microseconds), isPlaying, isInitialized, width,
// height}; it is also sent on the event stream kEvents on every change, and a reading with a
// lower seq than one already held is older.
namespace tessa::channels::video_engine {

inline constexpr QLatin1StringView kName{"tessa/video_engine"};
inline constexpr QLatin1StringView kEvents{"tessa/video_engine/events"};

namespace method {
inline constexpr QLatin1StringView kCreate{"create"};
inline constexpr QLatin1StringView kInitialize{"initialize"};
inline constexpr QLatin1StringView kValue{"value"};
inline constexpr QLatin1StringView kPlay{"play"};
inline constexpr QLatin1StringView kPause{"pause"};
inline constexpr QLatin1StringView kSeekTo{"seekTo"};
inline constexpr QLatin1StringView kSetSpeed{"setSpeed"};
inline constexpr QLatin1StringView kStopAt{"stopAt"};
inline constexpr QLatin1StringView kPrepare{"prepare"};
inline constexpr QLatin1StringView kDispose{"dispose"};
}  // namespace method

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

}  // namespace tessa::channels::video_engine
