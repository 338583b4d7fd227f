#pragma once

#include <QLatin1String>

// The documents directory channel: the app-private folder where imported files are kept.
//
//   getApplicationDocumentsDirectory -> its path, created if missing
namespace tessa::channels::documents_directory {

inline constexpr QLatin1StringView kName{"tessa/documents_directory"};

namespace method {
inline constexpr QLatin1StringView kGetApplicationDocumentsDirectory{"getApplicationDocumentsDirectory"};
}  // namespace method

}  // namespace tessa::channels::documents_directory
