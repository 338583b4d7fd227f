/*
 * Controls the application window through the host's window channel. Most methods forward one
 * request and return its task, so errors surface when that task is awaited. waitUntilReadyToShow
 * strings them together at startup in a fixed order, and center combines the window's own bounds
 * with the displays reported by ScreenGeometry. No window state is cached here; it is read back
 * from the host when needed.
 */
#include "platform/window_manager.h"

#include <tessa/channels/window_control.h>

#include "platform/screen_geometry.h"

namespace contract = tessa::channels::window_control;

namespace app {

namespace {
const tessa::MethodChannel& channel() {
    static const tessa::MethodChannel channel(contract::kName);
    return channel;
}

QRect mapToRect(const QVariant& value) {
    const QVariantMap map = value.toMap();
    return QRect(map.value(contract::key::kX).toInt(), map.value(contract::key::kY).toInt(),
                 map.value(contract::key::kWidth).toInt(), map.value(contract::key::kHeight).toInt());
}

}  // namespace

QCoro::Task<> WindowManager::ensureInitialized() {
    return contract::EnsureInitialized::call(channel());
}

// Applies the options one at a time, each awaited before the next. An option left empty sends
// nothing, so the window keeps what it has. An exception from any step ends the sequence, and
// onReady is then not called.
QCoro::Task<> WindowManager::waitUntilReadyToShow(WindowOptions options, QCoro::Task<> (*onReady)()) {
    co_await contract::WaitUntilReadyToShow::call(channel());
    // The button visibility counts only together with a title bar style; given alone it is not
    // sent.
    if (options.titleBarStyle)
        co_await setTitleBarStyle(*options.titleBarStyle, options.windowButtonVisibility.value_or(true));
    // A window brought back full-screen, maximised or minimised returns to normal first.
    const bool fullScreen = co_await isFullScreen();
    if (fullScreen) co_await setFullScreen(false);
    // Asked only after full screen has been left, so the answer describes the window as it is
    // then, not as it was at the start.
    const bool maximized = co_await isMaximized();
    if (maximized) co_await unmaximize();
    const bool minimized = co_await isMinimized();
    if (minimized) co_await restore();
    // The size goes before the centring because center reads the window's current bounds; the
    // other way round, it would centre the old size.
    if (options.size) co_await setSize(*options.size);
    if (options.center.value_or(false)) co_await center();
    if (options.minimumSize) co_await setMinimumSize(*options.minimumSize);
    if (options.maximumSize) co_await setMaximumSize(*options.maximumSize);
    if (options.alwaysOnTop) co_await setAlwaysOnTop(*options.alwaysOnTop);
    // Full screen comes after size and centring, so that those are applied to the normal window.
    if (options.fullScreen) co_await setFullScreen(*options.fullScreen);
    if (options.backgroundColor) co_await setBackgroundColor(*options.backgroundColor);
    if (options.skipTaskbar) co_await setSkipTaskbar(*options.skipTaskbar);
    if (options.title) co_await setTitle(*options.title);
    // Awaited last, so this task completes only once the callback has finished; a null callback is
    // allowed.
    if (onReady) co_await onReady();
}

QCoro::Task<> WindowManager::setTitleBarStyle(TitleBarStyle style, bool windowButtonVisibility) {
    // Any style other than hidden is sent as normal.
    const QString name = style == TitleBarStyle::hidden ? contract::style::kHidden : contract::style::kNormal;
    return contract::SetTitleBarStyle::call(channel(), name, windowButtonVisibility);
}

QCoro::Task<bool> WindowManager::isFullScreen() {
    return contract::IsFullScreen::call(channel());
}
QCoro::Task<> WindowManager::setFullScreen(bool fullScreen) {
    return contract::SetFullScreen::call(channel(), fullScreen);
}
QCoro::Task<bool> WindowManager::isMaximized() {
    return contract::IsMaximized::call(channel());
}
QCoro::Task<> WindowManager::unmaximize() {
    return contract::Unmaximize::call(channel());
}
QCoro::Task<bool> WindowManager::isMinimized() {
    return contract::IsMinimized::call(channel());
}
QCoro::Task<> WindowManager::restore() {
    return contract::Restore::call(channel());
}
QCoro::Task<QRect> WindowManager::getBounds() {
    co_return mapToRect(co_await contract::GetBounds::call(channel()));
}

QCoro::Task<> WindowManager::setSize(QSize size) {
    // Shares the SetBounds request with setPosition: each fills in its own pair and leaves the
    // other pair empty.
    return contract::SetBounds::call(channel(), std::nullopt, std::nullopt, size.width(), size.height());
}

QCoro::Task<> WindowManager::setPosition(QPoint position) {
    return contract::SetBounds::call(channel(), position.x(), position.y(), std::nullopt, std::nullopt);
}

QCoro::Task<> WindowManager::center() {
    // Read the size back, take the display under the pointer (the primary one when none is),
    // and put the window in the middle of its visible area.
    const QRect bounds = co_await getBounds();
    const QPoint pointer = co_await ScreenGeometry::getCursorScreenPoint();
    std::optional<Display> display;
    // The full bounds are tested, not the visible ones, so a pointer resting on a taskbar still
    // finds its display. The first match wins if displays overlap.
    for (const Display& candidate : co_await ScreenGeometry::getAllDisplays())
        if (candidate.bounds.contains(pointer)) {
            display = candidate;
            break;
        }
    if (!display) display = co_await ScreenGeometry::getPrimaryDisplay();
    const QRect visible = display->visibleBounds;
    // Half the spare space goes on each side. With a visible area of 1920 by 1040 at 0,0 and a
    // window of 800 by 600, the position is 560,220. A window wider than the area gets a negative
    // offset and sticks out equally on both sides. Adding left and top matters on displays that do
    // not start at 0,0.
    co_await setPosition(QPoint(visible.left() + (visible.width() - bounds.width()) / 2,
                                visible.top() + (visible.height() - bounds.height()) / 2));
}

QCoro::Task<> WindowManager::setMinimumSize(QSize size) {
    return contract::SetMinimumSize::call(channel(), size.width(), size.height());
}
QCoro::Task<> WindowManager::setMaximumSize(QSize size) {
    return contract::SetMaximumSize::call(channel(), size.width(), size.height());
}
QCoro::Task<> WindowManager::setAlwaysOnTop(bool alwaysOnTop) {
    return contract::SetAlwaysOnTop::call(channel(), alwaysOnTop);
}
QCoro::Task<> WindowManager::setBackgroundColor(QColor color) {
    // Alpha goes first, then red, green and blue, each from 0 to 255; keep this order, as the
    // arguments are all plain integers and a swap would still compile.
    return contract::SetBackgroundColor::call(channel(), color.alpha(), color.red(), color.green(), color.blue());
}
QCoro::Task<> WindowManager::setSkipTaskbar(bool skip) {
    return contract::SetSkipTaskbar::call(channel(), skip);
}
QCoro::Task<> WindowManager::setTitle(QString title) {
    return contract::SetTitle::call(channel(), title);
}
QCoro::Task<> WindowManager::show() {
    return contract::Show::call(channel());
}
QCoro::Task<> WindowManager::focus() {
    return contract::Focus::call(channel());
}

}  // namespace app
