/*
 * Carries out window commands that arrive over a method channel on one top-level Qt window.
 * Registration finds the window and installs a handler; a call from the channel first passes a
 * check that the window still exists, then goes to the overload for its method, which acts on the
 * window and answers through its reply. State is read back from the window itself, except the
 * title bar style and its button flag, which are only stored. A success reply says that Qt was
 * asked, not that the window system has obeyed.
 */
#include "window_control_plugin.h"

#include <QColor>
#include <QLoggingCategory>
#include <QPalette>

// Debug output of this category is off by default: the threshold is warning, so the line logged on
// show needs a logging rule.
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
    // Without a view there is no window: the plug-in still registers, and its calls are answered
    // with the no-window error. The registrar, as parent, owns the plug-in.
    auto* plugin = new WindowControlPlugin(registrar->view() ? registrar->view()->window() : nullptr, registrar);
    registrar->setMethodCallHandler(
        contract::kName,
        [plugin](const tessa::MethodCall& call, const tessa::MethodResult& result) { plugin->handle(call, result); });
}

void WindowControlPlugin::handle(const tessa::MethodCall& call, const tessa::MethodResult& result) {
    // The QPointer goes null when the window is destroyed. The overloads use _window without a
    // test of their own, so dispatch must stay behind this one.
    if (!_window) return result.error(QStringLiteral("no-window"), QStringLiteral("the main window is gone"));
    tessa::dispatch<contract::Methods>(*this, call, result);
}

void WindowControlPlugin::handle(contract::EnsureInitialized, const Done& reply) {
    _window->winId();  // the native window exists from here on
    reply.success();
}
void WindowControlPlugin::handle(contract::WaitUntilReadyToShow, const Done& reply) {
    // The shared overload sends the reply: a second one here would answer the call twice.
    handle(contract::EnsureInitialized{}, reply);
}

void WindowControlPlugin::handle(contract::SetTitleBarStyle, const QString& style, std::optional<bool> buttonsVisible,
                                 const Done& reply) {
    // A hidden title bar whose buttons stay visible has no equivalent on every desktop:
    // the style is kept and the system frame, with its buttons, stays as it is.
    _titleBarStyle = style;
    // A call without the flag sets it back to true, even after an earlier call stored false.
    _windowButtonVisibility = buttonsVisible.value_or(true);
    reply.success();
}
void WindowControlPlugin::handle(contract::GetTitleBarStyle, const Map& reply) {
    reply.success(QVariantMap{{contract::key::kTitleBarStyle, _titleBarStyle},
                              {contract::key::kWindowButtonVisibility, _windowButtonVisibility}});
}

void WindowControlPlugin::handle(contract::IsFullScreen, const Flag& reply) {
    reply.success(_window->isFullScreen());
}
void WindowControlPlugin::handle(contract::SetFullScreen, bool fullScreen, const Done& reply) {
    // Only the full-screen bit changes: a window that is both maximised and full screen keeps the
    // maximised bit and returns to that state.
    _window->setWindowState(fullScreen ? _window->windowState() | Qt::WindowFullScreen
                                       : _window->windowState() & ~Qt::WindowFullScreen);
    reply.success();
}
void WindowControlPlugin::handle(contract::IsMaximized, const Flag& reply) {
    reply.success(_window->isMaximized());
}
void WindowControlPlugin::handle(contract::Maximize, const Done& reply) {
    _window->setWindowState(_window->windowState() | Qt::WindowMaximized);
    reply.success();
}
void WindowControlPlugin::handle(contract::Unmaximize, const Done& reply) {
    _window->setWindowState(_window->windowState() & ~Qt::WindowMaximized);
    reply.success();
}
void WindowControlPlugin::handle(contract::IsMinimized, const Flag& reply) {
    reply.success(_window->isMinimized());
}
void WindowControlPlugin::handle(contract::Minimize, const Done& reply) {
    _window->setWindowState(_window->windowState() | Qt::WindowMinimized);
    reply.success();
}
void WindowControlPlugin::handle(contract::Restore, const Done& reply) {
    // Clears the minimised bit alone, so a maximised window that was minimised comes back
    // maximised.
    _window->setWindowState(_window->windowState() & ~Qt::WindowMinimized);
    reply.success();
}

// Bounds are the outer frame (what the user sees and what is centred); a size set is the
// content's size, the area App draws in.
void WindowControlPlugin::handle(contract::GetBounds, const Map& reply) {
    reply.success(rectToMap(_window->frameGeometry()));
}
void WindowControlPlugin::handle(contract::SetBounds, std::optional<int> x, std::optional<int> y,
                                 std::optional<int> width, std::optional<int> height, const Done& reply) {
    // Each pair counts only when complete: with x 10 and no y the window stays where it is.
    // resize() sets the content's size and keeps it within the size limits, move() places the
    // outer frame.
    if (width && height) _window->resize(QSize(*width, *height));
    if (x && y) _window->move(*x, *y);
    reply.success();
}
void WindowControlPlugin::handle(contract::SetMinimumSize, int width, int height, const Done& reply) {
    _window->setMinimumSize(width, height);
    reply.success();
}
void WindowControlPlugin::handle(contract::SetMaximumSize, int width, int height, const Done& reply) {
    _window->setMaximumSize(width, height);
    reply.success();
}
void WindowControlPlugin::handle(contract::GetMinimumSize, const Map& reply) {
    reply.success(QVariantMap{{contract::key::kWidth, _window->minimumWidth()},
                              {contract::key::kHeight, _window->minimumHeight()}});
}
void WindowControlPlugin::handle(contract::GetMaximumSize, const Map& reply) {
    // With no limit set, Qt reports 16777215 for each side.
    reply.success(QVariantMap{{contract::key::kWidth, _window->maximumWidth()},
                              {contract::key::kHeight, _window->maximumHeight()}});
}

// Not offered by this host: App hears that the method is not implemented.
void WindowControlPlugin::handle(contract::SetAlwaysOnTop, bool, const Done& reply) {
    reply.notImplemented();
}
void WindowControlPlugin::handle(contract::SetTitle, const QString&, const Done& reply) {
    reply.notImplemented();
}

void WindowControlPlugin::handle(contract::SetBackgroundColor, int alpha, int red, int green, int blue,
                                 const Done& reply) {
    // The channel sends alpha first, QColor takes it last.
    const QColor color(red, green, blue, alpha);
    QPalette palette = _window->palette();
    palette.setColor(QPalette::Window, color);
    _window->setPalette(palette);
    // A translucent window needs an alpha visual, which exists only before the window is shown.
    if (color.alpha() < 255 && !_window->isVisible()) _window->setAttribute(Qt::WA_TranslucentBackground);
    reply.success();
}
void WindowControlPlugin::handle(contract::SetSkipTaskbar, bool skip, const Done& reply) {
    // Changing the flags of a window hides it, so its visibility is read first; a window that was
    // hidden stays hidden.
    const bool visible = _window->isVisible();
    _window->setWindowFlag(Qt::Tool, skip);  // tool windows stay out of the task-bar
    if (visible) _window->show();
    reply.success();
}
void WindowControlPlugin::handle(contract::IsSkipTaskbar, const Flag& reply) {
    // Qt::Tool is several bits (0xb) and testFlag() wants them all: a plain window (0x1) answers
    // false.
    reply.success(_window->windowFlags().testFlag(Qt::Tool));
}

void WindowControlPlugin::handle(contract::Show, const Done& reply) {
    QWidget* w = _window;
    // show() leaves a minimised window minimised, so that bit is cleared first.
    if (w->isMinimized()) w->setWindowState(w->windowState() & ~Qt::WindowMinimized);
    w->show();
    w->raise();
    w->activateWindow();
    qCDebug(lcWindow).noquote() << "shown frame" << w->frameGeometry() << "content" << w->geometry();
    reply.success();
}
void WindowControlPlugin::handle(contract::IsVisible, const Flag& reply) {
    reply.success(_window->isVisible());
}
void WindowControlPlugin::handle(contract::Focus, const Done& reply) {
    _window->activateWindow();
    _window->setFocus(Qt::ActiveWindowFocusReason);
    reply.success();
}
void WindowControlPlugin::handle(contract::IsFocused, const Flag& reply) {
    reply.success(_window->isActiveWindow());
}
void WindowControlPlugin::handle(contract::Close, const Done& reply) {
    // The window may refuse in its close event; the reply is success either way.
    _window->close();
    reply.success();
}

}  // namespace host
