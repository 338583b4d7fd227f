#pragma once

#include <QLatin1String>

// Files handed to the running player by a later start of the program ("tessa-player FILE" while
// a player runs). The host keeps them until App takes them, so none is lost while App starts.
//
//   take {} -> [path, ...]: the files handed over since the last take, oldest first
//
// An empty event is sent on kEvents whenever files wait to be taken.
namespace tessa::channels::outside_files {

inline constexpr QLatin1StringView kName{"tessa/outside_files"};
inline constexpr QLatin1StringView kEvents{"tessa/outside_files/events"};

namespace method {
inline constexpr QLatin1StringView kTake{"take"};
}  // namespace method

}  // namespace tessa::channels::outside_files
