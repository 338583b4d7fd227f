/*
 * Declares stateless calls that query and change the window, plus the set of options for preparing
 * it. Each method returns a task that ends once the host has answered; a failed call surfaces when
 * that task is awaited.
 */
#pragma once

#include <qcoro/qcorotask.h>

#include <QColor>
#include <QRect>
#include <QSize>
#include <functional>
#include <optional>

namespace app {

enum class TitleBarStyle { normal, hidden };

// An unset field sends no request of its own.
struct WindowOptions {
    std::optional<QSize> size;
    // False acts like unset: only true centres the window.
    std::optional<bool> center;
    std::optional<QSize> minimumSize;
    std::optional<QSize> maximumSize;
    std::optional<bool> alwaysOnTop;
    // A full-screen window is taken out of that state before this is read, so true enters it
    // again.
    std::optional<bool> fullScreen;
    std::optional<QColor> backgroundColor;
    std::optional<bool> skipTaskbar;
    std::optional<QString> title;
    std::optional<TitleBarStyle> titleBarStyle;
    // Read only when titleBarStyle is set; true is assumed when this one is not.
    std::optional<bool> windowButtonVisibility;
};

// App's client of the window control plug-in (and, for centring, of screen geometry).
class WindowManager {
public:
    static QCoro::Task<> ensureInitialized();

    // Prepares the window with `options`, each step waited for, then runs `onReady`.
    static QCoro::Task<> waitUntilReadyToShow(WindowOptions options, QCoro::Task<> (*onReady)());

    static QCoro::Task<> setTitleBarStyle(TitleBarStyle style, bool windowButtonVisibility);
    static QCoro::Task<bool> isFullScreen();
    static QCoro::Task<> setFullScreen(bool fullScreen);
    static QCoro::Task<bool> isMaximized();
    static QCoro::Task<> unmaximize();
    static QCoro::Task<bool> isMinimized();
    static QCoro::Task<> restore();
    static QCoro::Task<QRect> getBounds();
    static QCoro::Task<> setSize(QSize size);
    // Takes the left and top edge and leaves the size out of the request.
    static QCoro::Task<> setPosition(QPoint position);
    static QCoro::Task<> center();
    static QCoro::Task<> setMinimumSize(QSize size);
    static QCoro::Task<> setMaximumSize(QSize size);
    static QCoro::Task<> setAlwaysOnTop(bool alwaysOnTop);
    static QCoro::Task<> setBackgroundColor(QColor color);
    static QCoro::Task<> setSkipTaskbar(bool skip);
    static QCoro::Task<> setTitle(QString title);
    static QCoro::Task<> show();
    static QCoro::Task<> focus();
};

}  // namespace app
