#pragma once

// End-to-end tests of the real TessaHost: a private X display, the host started on it with
// folders of its own, real pointer and key input through XTest (xdotool), the console lines it
// writes on standard output, and screenshots. See README.md beside this file.
#include <QFileSystemWatcher>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <optional>

namespace e2e {

// A private X server (Xvfb) on a display number it picks itself, for as long as this lives.
class XDisplay {
public:
    explicit XDisplay(QSize screen = QSize(1024, 900));
    ~XDisplay();
    XDisplay(const XDisplay&) = delete;
    XDisplay& operator=(const XDisplay&) = delete;

    bool ok() const { return !_name.isEmpty(); }
    QString name() const { return _name; }  // ":93"

    // Runs a program against this display; its standard output, or none when it failed.
    std::optional<QByteArray> run(const QString& program, const QStringList& args, int timeoutMs = 10000) const;
    // The screen inside `rect` (screen coordinates), or the whole screen for an empty rect.
    QImage grab(const QRect& rect = QRect()) const;
    bool screenshot(const QString& pngPath) const { return grab().save(pngPath); }

private:
    QProcess _server;
    QString _name;
};

// A time zone (a POSIX TZ value) in which the local hour is `hour` right now. The page takes its
// colours from the local hour at start, so a test picks its hour instead of taking the CI's.
QString timeZoneForLocalHour(int hour);

// TessaHost as a user runs it on a display. `home` holds its data, settings and runtime folders
// (XDG_DATA_HOME = home/data and so on), so a second session on the same home finds what the
// first one left. With a `localHour`, the host runs in a time zone where it is that hour.
class HostSession {
public:
    HostSession(const XDisplay& display, QString home, QString hostPath, std::optional<int> localHour = std::nullopt);
    ~HostSession();  // stops a host that still runs

    // Starts the host (with `arguments` on its command line) and waits until its window is
    // shown; false (with the reason in `failure()`) when it did not come up in time.
    bool start(int timeoutMs = 30000, const QStringList& arguments = {});
    // Closes the window as a user does (SIGTERM) and waits for the end. True on a normal exit
    // with code 0.
    bool stop(int timeoutMs = 15000);
    QString failure() const { return _failure; }
    // Ends the host at once, as kill -9 does, and waits for the end.
    void kill();
    // What the host is started with: the program, and the environment (this display, this
    // home's folders, the hour); for a second start of the program beside this one.
    QString hostPath() const { return _hostPath; }
    QProcessEnvironment environment() const;
    // A change made to that environment after it is set up (a variable taken away).
    void changeEnvironment(std::function<void(QProcessEnvironment&)> change) { _change = std::move(change); }

    QString documentsDirectory() const { return _home + QStringLiteral("/data/TessaPlayer/Documents"); }
    QString configDirectory() const { return _home + QStringLiteral("/config/TessaPlayer"); }
    // The value stored under `key` in the settings file (settings.json in the config
    // directory), or an invalid value.
    QVariant setting(const QString& key) const;

    // Standard output, line by line (the console), and standard error, as read so far.
    QStringList consoleLines();
    QString errorOutput();
    // Waits until a console line equals `line` (or satisfies `matches`).
    bool waitForConsoleLine(const QString& line, int timeoutMs = 15000);
    bool waitForConsoleLine(const std::function<bool(const QString&)>& matches, int timeoutMs = 15000);

    // The main window, and every visible window of the host (dialogs are windows of their own).
    QString windowId() const { return _window; }
    QRect windowGeometry() const;
    QStringList visibleWindows() const;
    // Waits for a visible window of the host other than the main window (a file dialog).
    std::optional<QString> waitForOtherWindow(int timeoutMs = 10000) const;
    bool waitForWindowGone(const QString& window, int timeoutMs = 5000) const;

    // Input, in logical pixels relative to the main window's top-left corner.
    // Button 1 is the left button, 3 the right one.
    void click(QPoint inWindow, int button = 1) const;
    void pressMouse(QPoint inWindow) const;
    void releaseMouse() const;
    // Gives a window the keyboard focus (there is no window manager to do it).
    void focus(const QString& window) const;
    // Keys by X keysym name: "Return", "space", "ctrl+a".
    void key(const QString& keys) const;
    void type(const QString& text) const;

    // The main window's pixels inside `rect` (window coordinates; the whole window when empty).
    QImage grab(const QRect& rect = QRect()) const;
    // Waits until `rect` differs from `before` (when given) and then holds still for two grabs
    // in a row: an animation in it has ended.
    bool waitUntilStill(const QRect& rect, const std::optional<QImage>& before = std::nullopt,
                        int timeoutMs = 10000) const;

    qint64 processId() const { return _process.processId(); }

private:
    void readOutput();
    // Watches `top` and every folder below it.
    void watchFolders(const QString& top);
    std::optional<QByteArray> xdotool(const QStringList& args) const;

    const XDisplay& _display;
    QString _home;
    QString _hostPath;
    std::optional<int> _localHour;
    std::function<void(QProcessEnvironment&)> _change;
    QProcess _process;
    QString _window;
    QString _failure;
    QByteArray _pendingOut;
    QStringList _lines;
    QString _errors;
    QFileSystemWatcher _folders;
};

// Waits until `done` holds or the time is up; returns `done()`. Between looks the thread sleeps
// in the event loop, woken by a host's output, a change in a host's folders, or `pollMs` without
// either (for the screen, which says nothing when it changes). Looks may come closer together
// than `pollMs`: a condition about time (a picture that holds still) measures the time.
bool waitFor(const std::function<bool()>& done, int timeoutMs, int pollMs = 50);

}  // namespace e2e
