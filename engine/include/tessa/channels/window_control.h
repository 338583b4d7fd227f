#pragma once

#include <tessa/engine/method_table.h>

// The window control channel: size, limits, centring, title bar, background colour, task-bar,
// show and focus of the host's main window. Flags are asked with is…, set with set… {is…}; a
// size is {width, height}, bounds are {x, y, width, height}.
namespace tessa::channels::window_control {

inline constexpr QLatin1StringView kName{"tessa/window_control"};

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

using Width = tessa::Arg<int, key::kWidth>;
using Height = tessa::Arg<int, key::kHeight>;

using EnsureInitialized = tessa::Method<"ensureInitialized", void>;
using WaitUntilReadyToShow = tessa::Method<"waitUntilReadyToShow", void>;
// The buttons are visible unless told otherwise.
using SetTitleBarStyle = tessa::Method<"setTitleBarStyle", void, tessa::Arg<QString, key::kTitleBarStyle>,
                                       tessa::Arg<std::optional<bool>, key::kWindowButtonVisibility>>;
// {titleBarStyle, windowButtonVisibility}
using GetTitleBarStyle = tessa::Method<"getTitleBarStyle", QVariantMap>;
using IsFullScreen = tessa::Method<"isFullScreen", bool>;
using SetFullScreen = tessa::Method<"setFullScreen", void, tessa::Arg<bool, key::kIsFullScreen>>;
using IsMaximized = tessa::Method<"isMaximized", bool>;
using Maximize = tessa::Method<"maximize", void>;
using Unmaximize = tessa::Method<"unmaximize", void>;
using IsMinimized = tessa::Method<"isMinimized", bool>;
using Minimize = tessa::Method<"minimize", void>;
using Restore = tessa::Method<"restore", void>;
// Bounds.
using GetBounds = tessa::Method<"getBounds", QVariantMap>;
// Takes the position, the size or both; a pair given in part is left as it is.
using SetBounds =
    tessa::Method<"setBounds", void, tessa::Arg<std::optional<int>, key::kX>, tessa::Arg<std::optional<int>, key::kY>,
                  tessa::Arg<std::optional<int>, key::kWidth>, tessa::Arg<std::optional<int>, key::kHeight>>;
using SetMinimumSize = tessa::Method<"setMinimumSize", void, Width, Height>;
// A size.
using GetMinimumSize = tessa::Method<"getMinimumSize", QVariantMap>;
using SetMaximumSize = tessa::Method<"setMaximumSize", void, Width, Height>;
// A size.
using GetMaximumSize = tessa::Method<"getMaximumSize", QVariantMap>;
using SetAlwaysOnTop = tessa::Method<"setAlwaysOnTop", void, tessa::Arg<bool, key::kIsAlwaysOnTop>>;
using SetBackgroundColor =
    tessa::Method<"setBackgroundColor", void, tessa::Arg<int, key::kAlpha>, tessa::Arg<int, key::kRed>,
                  tessa::Arg<int, key::kGreen>, tessa::Arg<int, key::kBlue>>;
using SetSkipTaskbar = tessa::Method<"setSkipTaskbar", void, tessa::Arg<bool, key::kIsSkipTaskbar>>;
using IsSkipTaskbar = tessa::Method<"isSkipTaskbar", bool>;
using SetTitle = tessa::Method<"setTitle", void, tessa::Arg<QString, key::kTitle>>;
using Show = tessa::Method<"show", void>;
using IsVisible = tessa::Method<"isVisible", bool>;
using Focus = tessa::Method<"focus", void>;
using IsFocused = tessa::Method<"isFocused", bool>;
using Close = tessa::Method<"close", void>;

using Methods = tessa::MethodTable<EnsureInitialized, WaitUntilReadyToShow, SetTitleBarStyle, GetTitleBarStyle,
                                   IsFullScreen, SetFullScreen, IsMaximized, Maximize, Unmaximize, IsMinimized,
                                   Minimize, Restore, GetBounds, SetBounds, SetMinimumSize, GetMinimumSize,
                                   SetMaximumSize, GetMaximumSize, SetAlwaysOnTop, SetBackgroundColor, SetSkipTaskbar,
                                   IsSkipTaskbar, SetTitle, Show, IsVisible, Focus, IsFocused, Close>;

}  // namespace tessa::channels::window_control
