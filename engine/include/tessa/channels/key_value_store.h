#pragma once

#include <tessa/engine/method_table.h>

// The key-value store channel: integers, texts and lists of texts by key.
//
// A write reaches the file after its reply, so a file that cannot be written is told on the event
// stream kEvents: {writeFailed: the reason}, once per failed write. A file that could not be read
// whole when the store was first obtained (values left out, or the file set aside) is told there
// too: {readFailed: the reason}, once.
namespace tessa::channels::key_value_store {

inline constexpr QLatin1StringView kName{"tessa/key_value_store"};
inline constexpr QLatin1StringView kEvents{"tessa/key_value_store/events"};

namespace key {
inline constexpr QLatin1StringView kKey{"key"};
inline constexpr QLatin1StringView kValue{"value"};
inline constexpr QLatin1StringView kWrites{"writes"};
inline constexpr QLatin1StringView kWriteFailed{"writeFailed"};
inline constexpr QLatin1StringView kReadFailed{"readFailed"};
}  // namespace key

// The key and the value arrive as they were sent: the plug-in refuses a key that is not a text
// and a value not of the setter's kind.
using KeyArg = tessa::Arg<QVariant, key::kKey>;
using ValueArg = tessa::Arg<QVariant, key::kValue>;

// Every key and its value.
using GetAll = tessa::Method<"getAll", QVariantMap>;
using SetInt = tessa::Method<"setInt", bool, KeyArg, ValueArg>;
using SetString = tessa::Method<"setString", bool, KeyArg, ValueArg>;
using SetStringList = tessa::Method<"setStringList", bool, KeyArg, ValueArg>;
using Remove = tessa::Method<"remove", bool, KeyArg>;
// Several writes at once, each key to its value: an integer, a text or a list of texts is stored,
// an invalid value removes the key.
using Apply = tessa::Method<"apply", bool, tessa::Arg<QVariantMap, key::kWrites>>;

using Methods = tessa::MethodTable<GetAll, SetInt, SetString, SetStringList, Remove, Apply>;

}  // namespace tessa::channels::key_value_store
