#include "window_control_plugin.h"

#include <QColor>
#include <QLoggingCategory>
#include <QPalette>

Q_LOGGING_CATEGORY(lcWindow, "tessa.window", QtWarningMsg)

namespace host {

namespace {
QVariantMap rectToMap(const QRect& rect) {
    return {{"x", rect.x()}, {"y", rect.y()}, {"width", rect.width()}, {"height", rect.height()}};
}
}  // namespace

void WindowControlPlugin::registerWithRegistrar(tessa::PluginRegistrar* registrar) {
    auto* plugin = new WindowControlPlugin(registrar->view() ? registrar->view()->window() : nullptr, registrar);
    registrar->setMethodCallHandler(
        kChannel,
        [plugin](const tessa::MethodCall& call, const tessa::MethodResult& result) { plugin->handle(call, result); });
}

void WindowControlPlugin::handle(const tessa::MethodCall& call, const tessa::MethodResult& result) {
    if (!_window) return result.error(QStringLiteral("no-window"), QStringLiteral("the main window is gone"));
    QWidget* w = _window;
    const QVariantMap args = call.arguments.toMap();
    const QString& m = call.method;

    if (m == QLatin1String("ensureInitialized") || m == QLatin1String("waitUntilReadyToShow")) {
        w->winId();  // the native window exists from here on
        return result.success();
    }
    if (m == QLatin1String("setTitleBarStyle")) {
        // A hidden title bar whose buttons stay visible has no equivalent on every desktop:
        // the style is kept and the system frame, with its buttons, stays as it is.
        _titleBarStyle = args.value("titleBarStyle").toString();
        _windowButtonVisibility = args.value("windowButtonVisibility", true).toBool();
        return result.success();
    }
    if (m == QLatin1String("getTitleBarStyle"))
        return result.success(
            QVariantMap{{"titleBarStyle", _titleBarStyle}, {"windowButtonVisibility", _windowButtonVisibility}});
    if (m == QLatin1String("isFullScreen")) return result.success(w->isFullScreen());
    if (m == QLatin1String("setFullScreen")) {
        args.value("isFullScreen").toBool() ? w->setWindowState(w->windowState() | Qt::WindowFullScreen)
                                            : w->setWindowState(w->windowState() & ~Qt::WindowFullScreen);
        return result.success();
    }
    if (m == QLatin1String("isMaximized")) return result.success(w->isMaximized());
    if (m == QLatin1String("maximize")) {
        w->setWindowState(w->windowState() | Qt::WindowMaximized);
        return result.success();
    }
    if (m == QLatin1String("unmaximize")) {
        w->setWindowState(w->windowState() & ~Qt::WindowMaximized);
        return result.success();
    }
    if (m == QLatin1String("isMinimized")) return result.success(w->isMinimized());
    if (m == QLatin1String("minimize")) {
        w->setWindowState(w->windowState() | Qt::WindowMinimized);
        return result.success();
    }
    if (m == QLatin1String("restore")) {
        w->setWindowState(w->windowState() & ~Qt::WindowMinimized);
        return result.success();
    }
    // Bounds are the outer frame (what the user sees and what is centred); a size set is the
    // content's size, the area App draws in.
    if (m == QLatin1String("getBounds")) return result.success(rectToMap(w->frameGeometry()));
    if (m == QLatin1String("setBounds")) {
        if (args.contains("width") && args.contains("height"))
            w->resize(QSize(args.value("width").toInt(), args.value("height").toInt()));
        if (args.contains("x") && args.contains("y")) w->move(args.value("x").toInt(), args.value("y").toInt());
        return result.success();
    }
    if (m == QLatin1String("setMinimumSize")) {
        w->setMinimumSize(args.value("width").toInt(), args.value("height").toInt());
        return result.success();
    }
    if (m == QLatin1String("setMaximumSize")) {
        w->setMaximumSize(args.value("width").toInt(), args.value("height").toInt());
        return result.success();
    }
    if (m == QLatin1String("getMinimumSize"))
        return result.success(QVariantMap{{"width", w->minimumWidth()}, {"height", w->minimumHeight()}});
    if (m == QLatin1String("getMaximumSize"))
        return result.success(QVariantMap{{"width", w->maximumWidth()}, {"height", w->maximumHeight()}});
    if (m == QLatin1String("setBackgroundColor")) {
        const QColor color(args.value("red").toInt(), args.value("green").toInt(), args.value("blue").toInt(),
                           args.value("alpha").toInt());
        QPalette palette = w->palette();
        palette.setColor(QPalette::Window, color);
        w->setPalette(palette);
        // A translucent window needs an alpha visual, which exists only before the window is shown.
        if (color.alpha() < 255 && !w->isVisible()) w->setAttribute(Qt::WA_TranslucentBackground);
        return result.success();
    }
    if (m == QLatin1String("setSkipTaskbar")) {
        const bool skip = args.value("isSkipTaskbar").toBool();
        const bool visible = w->isVisible();
        w->setWindowFlag(Qt::Tool, skip);  // tool windows stay out of the task-bar
        if (visible) w->show();
        return result.success();
    }
    if (m == QLatin1String("isSkipTaskbar")) return result.success(w->windowFlags().testFlag(Qt::Tool));
    if (m == QLatin1String("show")) {
        if (w->isMinimized()) w->setWindowState(w->windowState() & ~Qt::WindowMinimized);
        w->show();
        w->raise();
        w->activateWindow();
        qCDebug(lcWindow).noquote() << "shown frame" << w->frameGeometry() << "content" << w->geometry();
        return result.success();
    }
    if (m == QLatin1String("isVisible")) return result.success(w->isVisible());
    if (m == QLatin1String("focus")) {
        w->activateWindow();
        w->setFocus(Qt::ActiveWindowFocusReason);
        return result.success();
    }
    if (m == QLatin1String("isFocused")) return result.success(w->isActiveWindow());
    if (m == QLatin1String("close")) {
        w->close();
        return result.success();
    }
    result.notImplemented();
}

}  // namespace host
