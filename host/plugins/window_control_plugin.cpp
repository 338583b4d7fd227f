/*
 * Carries out the window control channel's calls on the top-level window around the registrar's
 * view. A call's name is compared with one method after another; the branch that matches acts,
 * answers and returns, and a name without a branch is answered as not implemented. Queries read
 * the widget's present state, except for the title bar settings, which are kept only in the
 * plug-in. Success after a change means that Qt was asked for it: the window system may carry it
 * out later.
 */
#include "window_control_plugin.h"

#include <tessa/channels/window_control.h>

#include <QColor>
#include <QLoggingCategory>
#include <QPalette>

// Warnings and above are on by default, so the debug line written on show appears only when
// logging rules enable it.
Q_LOGGING_CATEGORY(lcWindow, "tessa.window", QtWarningMsg)

namespace contract = tessa::channels::window_control;

namespace host {

namespace {
QVariantMap rectToMap(const QRect& rect) {
    return {{contract::key::kX, rect.x()},
            {contract::key::kY, rect.y()},
            {contract::key::kWidth, rect.width()},
            {contract::key::kHeight, rect.height()}};
}
}  // namespace

void WindowControlPlugin::registerWithRegistrar(tessa::PluginRegistrar* registrar) {
    // The view may be a child widget, so window() climbs to its top-level window. Without a view
    // the pointer stays null and every call is answered with the no-window error.
    auto* plugin = new WindowControlPlugin(registrar->view() ? registrar->view()->window() : nullptr, registrar);
    registrar->setMethodCallHandler(
        contract::kName,
        [plugin](const tessa::MethodCall& call, const tessa::MethodResult& result) { plugin->handle(call, result); });
}

void WindowControlPlugin::handle(const tessa::MethodCall& call, const tessa::MethodResult& result) {
    // The guarded pointer turns null when the window is deleted, which the plug-in, owned by the
    // registrar, may outlive.
    if (!_window) return result.error(QStringLiteral("no-window"), QStringLiteral("the main window is gone"));
    QWidget* w = _window;
    const QVariantMap args = call.arguments.toMap();
    const QString& m = call.method;

    // Both calls do the same and answer at once: neither shows the window nor waits for anything.
    if (m == contract::method::kEnsureInitialized || m == contract::method::kWaitUntilReadyToShow) {
        w->winId();  // the native window exists from here on
        return result.success();
    }
    if (m == contract::method::kSetTitleBarStyle) {
        // A hidden title bar whose buttons stay visible has no equivalent on every desktop:
        // the style is kept and the system frame, with its buttons, stays as it is.
        _titleBarStyle = args.value(contract::key::kTitleBarStyle).toString();
        // Buttons count as visible when the argument is absent. The style has no such default and
        // is stored as given, unchecked.
        _windowButtonVisibility = args.value(contract::key::kWindowButtonVisibility, true).toBool();
        return result.success();
    }
    if (m == contract::method::kGetTitleBarStyle)
        return result.success(QVariantMap{{contract::key::kTitleBarStyle, _titleBarStyle},
                                          {contract::key::kWindowButtonVisibility, _windowButtonVisibility}});
    if (m == contract::method::kIsFullScreen) return result.success(w->isFullScreen());
    if (m == contract::method::kSetFullScreen) {
        // Only the full-screen bit changes. A maximized window goes from 2 to 2 | 4 = 6 and back
        // to 2, so it is maximized again afterwards. Unlike showFullScreen(), this does not show a
        // hidden window.
        args.value(contract::key::kIsFullScreen).toBool() ? w->setWindowState(w->windowState() | Qt::WindowFullScreen)
                                                          : w->setWindowState(w->windowState() & ~Qt::WindowFullScreen);
        return result.success();
    }
    if (m == contract::method::kIsMaximized) return result.success(w->isMaximized());
    if (m == contract::method::kMaximize) {
        w->setWindowState(w->windowState() | Qt::WindowMaximized);
        return result.success();
    }
    if (m == contract::method::kUnmaximize) {
        w->setWindowState(w->windowState() & ~Qt::WindowMaximized);
        return result.success();
    }
    if (m == contract::method::kIsMinimized) return result.success(w->isMinimized());
    if (m == contract::method::kMinimize) {
        w->setWindowState(w->windowState() | Qt::WindowMinimized);
        return result.success();
    }
    if (m == contract::method::kRestore) {
        // Undoes minimizing only: a window that was maximized before comes back maximized.
        w->setWindowState(w->windowState() & ~Qt::WindowMinimized);
        return result.success();
    }
    // Bounds are the outer frame (what the user sees and what is centred); a size set is the
    // content's size, the area App draws in.
    if (m == contract::method::kGetBounds) return result.success(rectToMap(w->frameGeometry()));
    // Size and position are each applied only when both their values are present, so a caller can
    // move without resizing. move() places the outer frame but resize() sets the content: with a
    // 30-pixel title bar and no other border, a height set to 600 is read back from the bounds as
    // 630.
    if (m == contract::method::kSetBounds) {
        if (args.contains(contract::key::kWidth) && args.contains(contract::key::kHeight))
            w->resize(QSize(args.value(contract::key::kWidth).toInt(), args.value(contract::key::kHeight).toInt()));
        if (args.contains(contract::key::kX) && args.contains(contract::key::kY))
            w->move(args.value(contract::key::kX).toInt(), args.value(contract::key::kY).toInt());
        return result.success();
    }
    // A missing side reads as 0, which sets no minimum. Qt enlarges a window that is smaller than
    // the new minimum at once.
    if (m == contract::method::kSetMinimumSize) {
        w->setMinimumSize(args.value(contract::key::kWidth).toInt(), args.value(contract::key::kHeight).toInt());
        return result.success();
    }
    if (m == contract::method::kSetMaximumSize) {
        w->setMaximumSize(args.value(contract::key::kWidth).toInt(), args.value(contract::key::kHeight).toInt());
        return result.success();
    }
    if (m == contract::method::kGetMinimumSize)
        return result.success(
            QVariantMap{{contract::key::kWidth, w->minimumWidth()}, {contract::key::kHeight, w->minimumHeight()}});
    // A side never limited reports Qt's own ceiling, 16777215, not 0.
    if (m == contract::method::kGetMaximumSize)
        return result.success(
            QVariantMap{{contract::key::kWidth, w->maximumWidth()}, {contract::key::kHeight, w->maximumHeight()}});
    if (m == contract::method::kSetBackgroundColor) {
        // Each part ranges from 0 to 255. A missing alpha reads as 0, fully transparent, so
        // callers must send it for an opaque colour.
        const QColor color(args.value(contract::key::kRed).toInt(), args.value(contract::key::kGreen).toInt(),
                           args.value(contract::key::kBlue).toInt(), args.value(contract::key::kAlpha).toInt());
        // The palette is copied and one role replaced, which keeps the window's other colours.
        QPalette palette = w->palette();
        palette.setColor(QPalette::Window, color);
        w->setPalette(palette);
        // A translucent window needs an alpha visual, which exists only before the window is shown.
        if (color.alpha() < 255 && !w->isVisible()) w->setAttribute(Qt::WA_TranslucentBackground);
        return result.success();
    }
    if (m == contract::method::kSetSkipTaskbar) {
        const bool skip = args.value(contract::key::kIsSkipTaskbar).toBool();
        // Read before the flag changes, because changing a window flag makes Qt hide the window.
        // It is shown again only if it was visible, so a hidden window stays hidden.
        const bool visible = w->isVisible();
        w->setWindowFlag(Qt::Tool, skip);  // tool windows stay out of the task-bar
        if (visible) w->show();
        return result.success();
    }
    // Qt::Tool is several bits, 0xb, and testFlag wants all of them, so an ordinary window, which
    // has only bit 0x1 of these, does not count.
    if (m == contract::method::kIsSkipTaskbar) return result.success(w->windowFlags().testFlag(Qt::Tool));
    if (m == contract::method::kShow) {
        // show() alone would leave a minimized window minimized. Activation comes last because it
        // works only on a visible window.
        if (w->isMinimized()) w->setWindowState(w->windowState() & ~Qt::WindowMinimized);
        w->show();
        w->raise();
        w->activateWindow();
        qCDebug(lcWindow).noquote() << "shown frame" << w->frameGeometry() << "content" << w->geometry();
        return result.success();
    }
    if (m == contract::method::kIsVisible) return result.success(w->isVisible());
    if (m == contract::method::kFocus) {
        // Neither shows a hidden window nor clears the minimized state, as show does. If
        // activation comes late, Qt gives the widget the focus once the window is active.
        w->activateWindow();
        w->setFocus(Qt::ActiveWindowFocusReason);
        return result.success();
    }
    if (m == contract::method::kIsFocused) return result.success(w->isActiveWindow());
    if (m == contract::method::kClose) {
        // A close event can be refused by the window. The return value is not passed on, so
        // success does not tell whether it closed.
        w->close();
        return result.success();
    }
    result.notImplemented();
}

}  // namespace host
