/*
 * Declares the receiver of the window channel, with one overload per channel method, told apart by
 * the tag type that comes first. The private handle takes the raw call and passes it through the
 * dispatch template to the matching overload, whose further parameters are the method's arguments,
 * already typed. Each overload answers through the reply it is given, and all of them work on the
 * same window.
 */
#pragma once

#include <tessa/channels/window_control.h>
#include <tessa/engine/plugin_registry.h>

#include <QPointer>
#include <QWidget>

namespace host {

namespace window_channel = tessa::channels::window_control;

// Size, limits, title bar, background colour, task-bar, show and focus of the main window.
class WindowControlPlugin : public QObject {
    Q_OBJECT
public:
    static constexpr const char* kClassName = "WindowControlPlugin";

    static void registerWithRegistrar(tessa::PluginRegistrar* registrar);

    // The channel's methods.
    using Done = tessa::Reply<void>;
    using Flag = tessa::Reply<bool>;
    using Map = tessa::Reply<QVariantMap>;
    void handle(window_channel::EnsureInitialized, const Done& reply);
    void handle(window_channel::WaitUntilReadyToShow, const Done& reply);
    // No value for buttonsVisible counts as true.
    void handle(window_channel::SetTitleBarStyle, const QString& style, std::optional<bool> buttonsVisible,
                const Done& reply);
    void handle(window_channel::GetTitleBarStyle, const Map& reply);
    void handle(window_channel::IsFullScreen, const Flag& reply);
    void handle(window_channel::SetFullScreen, bool fullScreen, const Done& reply);
    void handle(window_channel::IsMaximized, const Flag& reply);
    void handle(window_channel::Maximize, const Done& reply);
    void handle(window_channel::Unmaximize, const Done& reply);
    void handle(window_channel::IsMinimized, const Flag& reply);
    void handle(window_channel::Minimize, const Done& reply);
    void handle(window_channel::Restore, const Done& reply);
    void handle(window_channel::GetBounds, const Map& reply);
    // The values are optional in pairs: x takes effect only with y, width only with height.
    void handle(window_channel::SetBounds, std::optional<int> x, std::optional<int> y, std::optional<int> width,
                std::optional<int> height, const Done& reply);
    void handle(window_channel::SetMinimumSize, int width, int height, const Done& reply);
    void handle(window_channel::GetMinimumSize, const Map& reply);
    void handle(window_channel::SetMaximumSize, int width, int height, const Done& reply);
    void handle(window_channel::GetMaximumSize, const Map& reply);
    // Declared so that dispatch has an overload to call, but answered as not implemented, like
    // SetTitle.
    void handle(window_channel::SetAlwaysOnTop, bool alwaysOnTop, const Done& reply);
    void handle(window_channel::SetBackgroundColor, int alpha, int red, int green, int blue, const Done& reply);
    void handle(window_channel::SetSkipTaskbar, bool skip, const Done& reply);
    void handle(window_channel::IsSkipTaskbar, const Flag& reply);
    void handle(window_channel::SetTitle, const QString& title, const Done& reply);
    void handle(window_channel::Show, const Done& reply);
    void handle(window_channel::IsVisible, const Flag& reply);
    void handle(window_channel::Focus, const Done& reply);
    void handle(window_channel::IsFocused, const Flag& reply);
    void handle(window_channel::Close, const Done& reply);

private:
    // The window may be null and is watched, not owned; the parent owns the plug-in.
    explicit WindowControlPlugin(QWidget* window, QObject* parent) : QObject(parent), _window(window) {}
    // Called from the channel's handler, which is made in a static member and so may reach a
    // private method.
    void handle(const tessa::MethodCall& call, const tessa::MethodResult& result);

    QPointer<QWidget> _window;  // known to be there while a method runs
    // What SetTitleBarStyle stored last, or this default before any such call; the window's frame
    // does not follow it.
    QString _titleBarStyle = QStringLiteral("normal");
    bool _windowButtonVisibility = true;
};

}  // namespace host
