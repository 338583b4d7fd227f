#pragma once

#include <QLatin1String>

// The screen geometry channel: displays, their visible areas and the pointer.
//
//   getCursorScreenPoint -> {x, y}
//   getPrimaryDisplay    -> display; fails when no display is connected
//   getAllDisplays       -> list of displays
//
// A display is {id, name, bounds, visibleBounds, scaleFactor}; a rectangle is {x, y, width, height}.
namespace tessa::channels::screen_geometry {

inline constexpr QLatin1StringView kName{"tessa/screen_geometry"};

namespace method {
inline constexpr QLatin1StringView kGetCursorScreenPoint{"getCursorScreenPoint"};
inline constexpr QLatin1StringView kGetPrimaryDisplay{"getPrimaryDisplay"};
inline constexpr QLatin1StringView kGetAllDisplays{"getAllDisplays"};
}  // namespace method

namespace key {
inline constexpr QLatin1StringView kId{"id"};
inline constexpr QLatin1StringView kDisplayName{"name"};
inline constexpr QLatin1StringView kBounds{"bounds"};
inline constexpr QLatin1StringView kVisibleBounds{"visibleBounds"};
inline constexpr QLatin1StringView kScaleFactor{"scaleFactor"};
inline constexpr QLatin1StringView kX{"x"};
inline constexpr QLatin1StringView kY{"y"};
inline constexpr QLatin1StringView kWidth{"width"};
inline constexpr QLatin1StringView kHeight{"height"};
}  // namespace key

}  // namespace tessa::channels::screen_geometry
