#pragma once

#include <QLatin1String>

// The key-value store channel: integers, texts and lists of texts by key.
//
//   getAll                           -> map of every key to its value
//   setInt / setString / setStringList {key, value}
//   remove {key}
//   apply {writes: map of key to value} -> several writes at once; an integer, a text or a list
//                                      of texts is stored, an invalid value removes the key
//
// A write reaches the file after its reply, so a file that cannot be written is told on the event
// stream kEvents: {writeFailed: the reason}, once per failed write. A file that could not be read
// whole when the store was first obtained (values left out, or the file set aside) is told there
// too: {readFailed: the reason}, once.
namespace tessa::channels::key_value_store {

inline constexpr QLatin1StringView kName{"tessa/key_value_store"};
inline constexpr QLatin1StringView kEvents{"tessa/key_value_store/events"};

namespace method {
inline constexpr QLatin1StringView kGetAll{"getAll"};
inline constexpr QLatin1StringView kSetInt{"setInt"};
inline constexpr QLatin1StringView kSetString{"setString"};
inline constexpr QLatin1StringView kSetStringList{"setStringList"};
inline constexpr QLatin1StringView kRemove{"remove"};
inline constexpr QLatin1StringView kApply{"apply"};
}  // namespace method

namespace key {
inline constexpr QLatin1StringView kKey{"key"};
inline constexpr QLatin1StringView kValue{"value"};
inline constexpr QLatin1StringView kWrites{"writes"};
inline constexpr QLatin1StringView kWriteFailed{"writeFailed"};
inline constexpr QLatin1StringView kReadFailed{"readFailed"};
}  // namespace key

}  // namespace tessa::channels::key_value_store
