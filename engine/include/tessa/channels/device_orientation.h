#pragma once

#include <QLatin1String>

// The device orientation channel. A desktop host registers no handler for it: a call fails with
// a missing plug-in, which App expects and ignores.
//
//   setPreferredOrientations [names]
namespace tessa::channels::device_orientation {

inline constexpr QLatin1StringView kName{"tessa/device_orientation"};

namespace method {
inline constexpr QLatin1StringView kSetPreferredOrientations{"setPreferredOrientations"};
}  // namespace method

}  // namespace tessa::channels::device_orientation
