#pragma once

#include <QLatin1String>

// The window control channel: size, limits, centring, title bar, background colour, task-bar,
// show and focus of the host's main window. Flags are asked with is…, set with set… {is…}; a
// size is {width, height}, bounds are {x, y, width, height} (setBounds takes either pair or both).
namespace tessa::channels::window_control {

inline constexpr QLatin1StringView kName{"tessa/window_control"};

namespace method {
inline constexpr QLatin1StringView kEnsureInitialized{"ensureInitialized"};
inline constexpr QLatin1StringView kWaitUntilReadyToShow{"waitUntilReadyToShow"};
inline constexpr QLatin1StringView kSetTitleBarStyle{"setTitleBarStyle"};
inline constexpr QLatin1StringView kGetTitleBarStyle{"getTitleBarStyle"};
inline constexpr QLatin1StringView kIsFullScreen{"isFullScreen"};
inline constexpr QLatin1StringView kSetFullScreen{"setFullScreen"};
inline constexpr QLatin1StringView kIsMaximized{"isMaximized"};
inline constexpr QLatin1StringView kMaximize{"maximize"};
inline constexpr QLatin1StringView kUnmaximize{"unmaximize"};
inline constexpr QLatin1StringView kIsMinimized{"isMinimized"};
inline constexpr QLatin1StringView kMinimize{"minimize"};
inline constexpr QLatin1StringView kRestore{"restore"};
inline constexpr QLatin1StringView kGetBounds{"getBounds"};
inline constexpr QLatin1StringView kSetBounds{"setBounds"};
inline constexpr QLatin1StringView kSetMinimumSize{"setMinimumSize"};
inline constexpr QLatin1StringView kGetMinimumSize{"getMinimumSize"};
inline constexpr QLatin1StringView kSetMaximumSize{"setMaximumSize"};
inline constexpr QLatin1StringView kGetMaximumSize{"getMaximumSize"};
inline constexpr QLatin1StringView kSetAlwaysOnTop{"setAlwaysOnTop"};
inline constexpr QLatin1StringView kSetBackgroundColor{"setBackgroundColor"};
inline constexpr QLatin1StringView kSetSkipTaskbar{"setSkipTaskbar"};
inline constexpr QLatin1StringView kIsSkipTaskbar{"isSkipTaskbar"};
inline constexpr QLatin1StringView kSetTitle{"setTitle"};
inline constexpr QLatin1StringView kShow{"show"};
inline constexpr QLatin1StringView kIsVisible{"isVisible"};
inline constexpr QLatin1StringView kFocus{"focus"};
inline constexpr QLatin1StringView kIsFocused{"isFocused"};
inline constexpr QLatin1StringView kClose{"close"};
}  // namespace method

namespace key {
inline constexpr QLatin1StringView kX{"x"};
inline constexpr QLatin1StringView kY{"y"};
inline constexpr QLatin1StringView kWidth{"width"};
inline constexpr QLatin1StringView kHeight{"height"};
inline constexpr QLatin1StringView kTitleBarStyle{"titleBarStyle"};
inline constexpr QLatin1StringView kWindowButtonVisibility{"windowButtonVisibility"};
inline constexpr QLatin1StringView kIsFullScreen{"isFullScreen"};
inline constexpr QLatin1StringView kIsAlwaysOnTop{"isAlwaysOnTop"};
inline constexpr QLatin1StringView kIsSkipTaskbar{"isSkipTaskbar"};
inline constexpr QLatin1StringView kTitle{"title"};
inline constexpr QLatin1StringView kAlpha{"alpha"};
inline constexpr QLatin1StringView kRed{"red"};
inline constexpr QLatin1StringView kGreen{"green"};
inline constexpr QLatin1StringView kBlue{"blue"};
}  // namespace key

// The two title bar styles setTitleBarStyle takes.
namespace style {
inline constexpr QLatin1StringView kNormal{"normal"};
inline constexpr QLatin1StringView kHidden{"hidden"};
}  // namespace style

}  // namespace tessa::channels::window_control
