#include "platform/window_manager.h"

#include <tessa/engine/method_channel.h>

#include "platform/screen_geometry.h"

namespace app {

namespace {
const tessa::MethodChannel& channel() {
    static const tessa::MethodChannel channel(QStringLiteral("tessa/window_control"));
    return channel;
}

QRect mapToRect(const QVariant& value) {
    const QVariantMap map = value.toMap();
    return QRect(map.value("x").toInt(), map.value("y").toInt(), map.value("width").toInt(),
                 map.value("height").toInt());
}

QVariantMap sizeArgs(QSize size) {
    return {{"width", size.width()}, {"height", size.height()}};
}

QCoro::Task<> send(QString method, QVariant args = {}) {
    co_await channel().invoke(std::move(method), std::move(args));
}

QCoro::Task<bool> askFlag(QString method) {
    co_return (co_await channel().invoke(std::move(method))).toBool();
}
}  // namespace

QCoro::Task<> WindowManager::ensureInitialized() {
    return send(QStringLiteral("ensureInitialized"));
}

QCoro::Task<> WindowManager::waitUntilReadyToShow(WindowOptions options, QCoro::Task<> (*onReady)()) {
    co_await channel().invoke(QStringLiteral("waitUntilReadyToShow"));
    if (options.titleBarStyle)
        co_await setTitleBarStyle(*options.titleBarStyle, options.windowButtonVisibility.value_or(true));
    // A window brought back full-screen, maximised or minimised returns to normal first.
    const bool fullScreen = co_await isFullScreen();
    if (fullScreen) co_await setFullScreen(false);
    const bool maximized = co_await isMaximized();
    if (maximized) co_await unmaximize();
    const bool minimized = co_await isMinimized();
    if (minimized) co_await restore();
    if (options.size) co_await setSize(*options.size);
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
    const QString name = style == TitleBarStyle::hidden ? QStringLiteral("hidden") : QStringLiteral("normal");
    return send(QStringLiteral("setTitleBarStyle"),
                QVariantMap{{"titleBarStyle", name}, {"windowButtonVisibility", windowButtonVisibility}});
}

QCoro::Task<bool> WindowManager::isFullScreen() {
    return askFlag(QStringLiteral("isFullScreen"));
}
QCoro::Task<> WindowManager::setFullScreen(bool fullScreen) {
    return send(QStringLiteral("setFullScreen"), QVariantMap{{"isFullScreen", fullScreen}});
}
QCoro::Task<bool> WindowManager::isMaximized() {
    return askFlag(QStringLiteral("isMaximized"));
}
QCoro::Task<> WindowManager::unmaximize() {
    return send(QStringLiteral("unmaximize"));
}
QCoro::Task<bool> WindowManager::isMinimized() {
    return askFlag(QStringLiteral("isMinimized"));
}
QCoro::Task<> WindowManager::restore() {
    return send(QStringLiteral("restore"));
}
QCoro::Task<QRect> WindowManager::getBounds() {
    co_return mapToRect(co_await channel().invoke(QStringLiteral("getBounds")));
}

QCoro::Task<> WindowManager::setSize(QSize size) {
    return send(QStringLiteral("setBounds"), sizeArgs(size));
}

QCoro::Task<> WindowManager::setPosition(QPoint position) {
    return send(QStringLiteral("setBounds"), QVariantMap{{"x", position.x()}, {"y", position.y()}});
}

QCoro::Task<> WindowManager::center() {
    // Read the size back, take the display under the pointer (the primary one when none is),
    // and put the window in the middle of its visible area.
    const QRect bounds = co_await getBounds();
    const QPoint pointer = co_await ScreenGeometry::getCursorScreenPoint();
    std::optional<Display> display;
    for (const Display& candidate : co_await ScreenGeometry::getAllDisplays())
        if (candidate.bounds.contains(pointer)) {
            display = candidate;
            break;
        }
    if (!display) display = co_await ScreenGeometry::getPrimaryDisplay();
    const QRect visible = display->visibleBounds;
    co_await setPosition(QPoint(visible.left() + (visible.width() - bounds.width()) / 2,
                                visible.top() + (visible.height() - bounds.height()) / 2));
}

QCoro::Task<> WindowManager::setMinimumSize(QSize size) {
    return send(QStringLiteral("setMinimumSize"), sizeArgs(size));
}
QCoro::Task<> WindowManager::setMaximumSize(QSize size) {
    return send(QStringLiteral("setMaximumSize"), sizeArgs(size));
}
QCoro::Task<> WindowManager::setAlwaysOnTop(bool alwaysOnTop) {
    return send(QStringLiteral("setAlwaysOnTop"), QVariantMap{{"isAlwaysOnTop", alwaysOnTop}});
}
QCoro::Task<> WindowManager::setBackgroundColor(QColor color) {
    return send(
        QStringLiteral("setBackgroundColor"),
        QVariantMap{{"alpha", color.alpha()}, {"red", color.red()}, {"green", color.green()}, {"blue", color.blue()}});
}
QCoro::Task<> WindowManager::setSkipTaskbar(bool skip) {
    return send(QStringLiteral("setSkipTaskbar"), QVariantMap{{"isSkipTaskbar", skip}});
}
QCoro::Task<> WindowManager::setTitle(QString title) {
    return send(QStringLiteral("setTitle"), QVariantMap{{"title", title}});
}
QCoro::Task<> WindowManager::show() {
    return send(QStringLiteral("show"));
}
QCoro::Task<> WindowManager::focus() {
    return send(QStringLiteral("focus"));
}

}  // namespace app
