#pragma once

#include <tessa/engine/method_table.h>

// The screen geometry channel: displays, their visible areas and the pointer.
// A display is {id, name, bounds, visibleBounds, scaleFactor}; a rectangle is {x, y, width, height}.
namespace tessa::channels::screen_geometry {

inline constexpr QLatin1StringView kName{"tessa/screen_geometry"};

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

// {x, y}
using GetCursorScreenPoint = tessa::Method<"getCursorScreenPoint", QVariantMap>;
// A display; fails when no display is connected.
using GetPrimaryDisplay = tessa::Method<"getPrimaryDisplay", QVariantMap>;
using GetAllDisplays = tessa::Method<"getAllDisplays", QVariantList>;

using Methods = tessa::MethodTable<GetCursorScreenPoint, GetPrimaryDisplay, GetAllDisplays>;

}  // namespace tessa::channels::screen_geometry
