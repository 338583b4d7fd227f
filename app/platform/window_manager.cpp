/*
 * Controls the host window through one method channel: commands mostly go through send(), which
 * drops the reply, and yes-or-no questions through askFlag(). waitUntilReadyToShow runs these
 * calls one after another to apply a set of options. center() also asks ScreenGeometry for the
 * pointer and the displays, then moves the window with setPosition. Nothing is cached here, so
 * each question is put to the host anew.
 */
#include "platform/window_manager.h"

#include <tessa/channels/window_control.h>
#include <tessa/engine/method_channel.h>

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

QVariantMap sizeArgs(QSize size) {
    return {{contract::key::kWidth, size.width()}, {contract::key::kHeight, size.height()}};
}

// Method and arguments are taken by value, so the coroutine owns them while it waits, after the
// caller's temporaries are gone.
QCoro::Task<> send(QString method, QVariant args = {}) {
    co_await channel().invoke(std::move(method), std::move(args));
}

QCoro::Task<bool> askFlag(QString method) {
    // A reply that holds no value reads as false.
    co_return (co_await channel().invoke(std::move(method))).toBool();
}
}  // namespace

QCoro::Task<> WindowManager::ensureInitialized() {
    return send(contract::method::kEnsureInitialized);
}

QCoro::Task<> WindowManager::waitUntilReadyToShow(WindowOptions options, QCoro::Task<> (*onReady)()) {
    // An exception from any step ends the sequence there: later options are not applied and
    // onReady is not run.
    co_await channel().invoke(contract::method::kWaitUntilReadyToShow);
    // The button flag counts only together with a style; when it is unset the buttons are asked to
    // be visible.
    if (options.titleBarStyle)
        co_await setTitleBarStyle(*options.titleBarStyle, options.windowButtonVisibility.value_or(true));
    // A window brought back full-screen, maximised or minimised returns to normal first.
    const bool fullScreen = co_await isFullScreen();
    if (fullScreen) co_await setFullScreen(false);
    // Each state is asked for only after the request before it has been answered, so the question
    // does not overtake the change.
    const bool maximized = co_await isMaximized();
    if (maximized) co_await unmaximize();
    const bool minimized = co_await isMinimized();
    if (minimized) co_await restore();
    if (options.size) co_await setSize(*options.size);
    // Comes after setSize because center() reads the size back from the host; the other way round,
    // the window would be placed by its old size.
    if (options.center.value_or(false)) co_await center();
    if (options.minimumSize) co_await setMinimumSize(*options.minimumSize);
    if (options.maximumSize) co_await setMaximumSize(*options.maximumSize);
    if (options.alwaysOnTop) co_await setAlwaysOnTop(*options.alwaysOnTop);
    if (options.fullScreen) co_await setFullScreen(*options.fullScreen);
    if (options.backgroundColor) co_await setBackgroundColor(*options.backgroundColor);
    if (options.skipTaskbar) co_await setSkipTaskbar(*options.skipTaskbar);
    if (options.title) co_await setTitle(*options.title);
    if (onReady) co_await onReady();
}

QCoro::Task<> WindowManager::setTitleBarStyle(TitleBarStyle style, bool windowButtonVisibility) {
    // Any style but hidden is sent as normal.
    const QString name = style == TitleBarStyle::hidden ? contract::style::kHidden : contract::style::kNormal;
    return send(contract::method::kSetTitleBarStyle,
                QVariantMap{{contract::key::kTitleBarStyle, name},
                            {contract::key::kWindowButtonVisibility, windowButtonVisibility}});
}

QCoro::Task<bool> WindowManager::isFullScreen() {
    return askFlag(contract::method::kIsFullScreen);
}
QCoro::Task<> WindowManager::setFullScreen(bool fullScreen) {
    return send(contract::method::kSetFullScreen, QVariantMap{{contract::key::kIsFullScreen, fullScreen}});
}
QCoro::Task<bool> WindowManager::isMaximized() {
    return askFlag(contract::method::kIsMaximized);
}
QCoro::Task<> WindowManager::unmaximize() {
    return send(contract::method::kUnmaximize);
}
QCoro::Task<bool> WindowManager::isMinimized() {
    return askFlag(contract::method::kIsMinimized);
}
QCoro::Task<> WindowManager::restore() {
    return send(contract::method::kRestore);
}
QCoro::Task<QRect> WindowManager::getBounds() {
    co_return mapToRect(co_await channel().invoke(contract::method::kGetBounds));
}

QCoro::Task<> WindowManager::setSize(QSize size) {
    // Only width and height are sent; setPosition uses the same method with only x and y.
    return send(contract::method::kSetBounds, sizeArgs(size));
}

QCoro::Task<> WindowManager::setPosition(QPoint position) {
    return send(contract::method::kSetBounds,
                QVariantMap{{contract::key::kX, position.x()}, {contract::key::kY, position.y()}});
}

QCoro::Task<> WindowManager::center() {
    // Read the size back, take the display under the pointer (the primary one when none is),
    // and put the window in the middle of its visible area.
    const QRect bounds = co_await getBounds();
    const QPoint pointer = co_await ScreenGeometry::getCursorScreenPoint();
    std::optional<Display> display;
    // The first display whose full bounds hold the pointer wins, even when the pointer is outside
    // that display's visible area.
    for (const Display& candidate : co_await ScreenGeometry::getAllDisplays())
        if (candidate.bounds.contains(pointer)) {
            display = candidate;
            break;
        }
    if (!display) display = co_await ScreenGeometry::getPrimaryDisplay();
    const QRect visible = display->visibleBounds;
    // Half the spare room goes on each side: a visible area at (0, 0) of 1920 by 1040 and an 800
    // by 600 window give (560, 220). The area's own corner is added, so the same area starting at
    // left 1920 gives 2480 across. A window larger than the area gets a negative offset.
    co_await setPosition(QPoint(visible.left() + (visible.width() - bounds.width()) / 2,
                                visible.top() + (visible.height() - bounds.height()) / 2));
}

QCoro::Task<> WindowManager::setMinimumSize(QSize size) {
    return send(contract::method::kSetMinimumSize, sizeArgs(size));
}
QCoro::Task<> WindowManager::setMaximumSize(QSize size) {
    return send(contract::method::kSetMaximumSize, sizeArgs(size));
}
QCoro::Task<> WindowManager::setAlwaysOnTop(bool alwaysOnTop) {
    return send(contract::method::kSetAlwaysOnTop, QVariantMap{{contract::key::kIsAlwaysOnTop, alwaysOnTop}});
}
QCoro::Task<> WindowManager::setBackgroundColor(QColor color) {
    // The colour travels as four integers from 0 to 255, with alpha as a separate entry.
    return send(contract::method::kSetBackgroundColor, QVariantMap{{contract::key::kAlpha, color.alpha()},
                                                                   {contract::key::kRed, color.red()},
                                                                   {contract::key::kGreen, color.green()},
                                                                   {contract::key::kBlue, color.blue()}});
}
QCoro::Task<> WindowManager::setSkipTaskbar(bool skip) {
    return send(contract::method::kSetSkipTaskbar, QVariantMap{{contract::key::kIsSkipTaskbar, skip}});
}
QCoro::Task<> WindowManager::setTitle(QString title) {
    return send(contract::method::kSetTitle, QVariantMap{{contract::key::kTitle, title}});
}
QCoro::Task<> WindowManager::show() {
    return send(contract::method::kShow);
}
QCoro::Task<> WindowManager::focus() {
    return send(contract::method::kFocus);
}

}  // namespace app
