/*
 * Runs the real player on a virtual X server of its own and lets a test use it as a person would,
 * through the mouse, the keyboard and the screen. XDisplay owns the Xvfb process and runs xdotool
 * and import against it. HostSession starts the player there with its data folders under one home,
 * and collects what it prints. Call start() first: it finds the window id that clicks, grabs and
 * geometry depend on. What happens in the player is then awaited by polling its output, settings,
 * windows or pixels until a deadline.
 */
#include "e2e_harness.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcessEnvironment>
#include <QTimer>
#include <csignal>

namespace e2e {

// Looks once before sleeping, so a condition that already holds costs nothing. `done` may run
// twice in a row at the deadline, so it must bear an extra call.
bool waitFor(const std::function<bool()>& done, int timeoutMs, int pollMs) {
    if (done()) return true;
    const QDeadlineTimer deadline(timeoutMs);
    // The thread sleeps in the event loop between looks: it wakes when the host writes (and its
    // pipes are emptied as it does, so a host that says a lot is never stopped by a full one), when
    // a file in the host's folders changes, and after `pollMs` without either, for what no event
    // of this process announces (the screen, another program's windows).
    QTimer tick;
    tick.setSingleShot(true);
    for (;;) {
        // Never sleeps past the deadline: with `pollMs` 100 and 30 ms left the tick is 30 ms. At
        // least 1 ms keeps the timer argument positive once time is up.
        tick.start(int(std::min<qint64>(pollMs, std::max<qint64>(1, deadline.remainingTime()))));
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        QCoreApplication::sendPostedEvents();
        if (done()) return true;
        // The look above may itself have outlasted the deadline, hence one last look.
        if (deadline.hasExpired()) return done();
    }
}

XDisplay::XDisplay(QSize screen) {
    // -displayfd: the server picks a free display number and writes it once it accepts clients.
    _server.start(QStringLiteral("Xvfb"),
                  {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"), QStringLiteral("0"),
                   QStringLiteral("%1x%2x24").arg(screen.width()).arg(screen.height()), QStringLiteral("-nolisten"),
                   QStringLiteral("tcp"), QStringLiteral("-noreset")});
    // A server that fails to start leaves the name empty; the constructor reports nothing else.
    if (!_server.waitForStarted(5000)) return;
    QByteArray out;
    QElapsedTimer timer;
    timer.start();
    // The number may arrive in pieces, so only the newline ends it. The loop also gives up after
    // 10 s or when the server exits.
    while (!out.contains('\n') && timer.elapsed() < 10000 && _server.state() == QProcess::Running) {
        _server.waitForReadyRead(100);
        out += _server.readAllStandardOutput();
    }
    // "5\n" becomes ":5", the form DISPLAY takes.
    if (out.contains('\n')) _name = QLatin1Char(':') + QString::fromLatin1(out.trimmed());
}

XDisplay::~XDisplay() {
    if (_server.state() == QProcess::NotRunning) return;
    _server.terminate();
    // A server that ignores the polite request for 5 s is killed; the second wait then collects
    // it, and returns at once if it had already ended.
    if (!_server.waitForFinished(5000)) _server.kill();
    _server.waitForFinished(2000);
}

// Runs one tool to its end and returns its standard output. A failed start, a timeout, a crash and
// a non-zero exit code all give nullopt, so callers can't tell them apart.
std::optional<QByteArray> XDisplay::run(const QString& program, const QStringList& args, int timeoutMs) const {
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), _name);
    process.setProcessEnvironment(env);
    process.start(program, args);
    if (!process.waitForFinished(timeoutMs) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return std::nullopt;
    return process.readAllStandardOutput();
}

// Takes screen coordinates; an empty `rect` means the whole screen. A 300 × 200 area at (10, 20)
// is cropped as "300x200+10+20".
QImage XDisplay::grab(const QRect& rect) const {
    QStringList args{QStringLiteral("-window"), QStringLiteral("root")};
    if (!rect.isEmpty())
        args << QStringLiteral("-crop")
             << QStringLiteral("%1x%2+%3+%4").arg(rect.width()).arg(rect.height()).arg(rect.x()).arg(rect.y());
    args << QStringLiteral("png:-");
    const std::optional<QByteArray> png = run(QStringLiteral("import"), args);
    // PNGs can decode to different pixel formats depending on their colours; one fixed format lets
    // two grabs be compared with ==.
    return png ? QImage::fromData(*png, "PNG").convertToFormat(QImage::Format_RGB32) : QImage();
}

// A TZ value under which the local clock now shows `hour`; the minutes stay those of UTC. The 48
// keeps the left side of % positive, since in C++ the remainder takes its sign.
QString timeZoneForLocalHour(int hour) {
    // Whole hours east of UTC, kept within -12 ... +11. POSIX counts the other way round:
    // "TST-3" is three hours east.
    int east = (hour - QDateTime::currentDateTimeUtc().time().hour() + 48) % 24;
    // At 10 h UTC, hour 2 gives (2 - 10 + 48) % 24 = 16, which becomes -8 and so "TST8", eight
    // hours west.
    if (east >= 12) east -= 24;
    return QStringLiteral("TST%1").arg(-east);
}

HostSession::HostSession(const XDisplay& display, QString home, QString hostPath, std::optional<int> localHour)
    : _display(display), _home(std::move(home)), _hostPath(std::move(hostPath)), _localHour(localHour) {
    // A change of the folders watched is an event that wakes a wait; a folder made in one is
    // watched from then on.
    QObject::connect(&_folders, &QFileSystemWatcher::directoryChanged, &_folders,
                     [this](const QString& folder) { watchFolders(folder); });
}

// The watcher doesn't descend into subfolders, so each one is added by itself. A folder that has
// since been deleted also reports a change, and is left at the first check.
void HostSession::watchFolders(const QString& top) {
    if (!QFileInfo(top).isDir()) return;
    QStringList folders{top};
    QDirIterator below(top, QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
    while (below.hasNext()) folders << below.next();
    // Each change walks the tree again; only folders not yet watched are kept. addPaths warns
    // about an empty list, hence the check after it.
    folders.removeIf([this](const QString& folder) { return _folders.directories().contains(folder); });
    if (!folders.isEmpty()) _folders.addPaths(folders);
}

// Ends a player still running when a test leaves early, for example on a failed assertion.
HostSession::~HostSession() {
    if (_process.state() == QProcess::NotRunning) return;
    _process.kill();
    _process.waitForFinished(5000);
}

// Sessions given the same home share these folders, which is how a test sees what a restart
// restores.
QProcessEnvironment HostSession::environment() const {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), _display.name());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("TESSA_AUDIO_NULL"), QStringLiteral("1"));
    if (_localHour) env.insert(QStringLiteral("TZ"), timeZoneForLocalHour(*_localHour));
    const std::pair<const char*, const char*> folders[] = {{"XDG_DATA_HOME", "data"},
                                                           {"XDG_CONFIG_HOME", "config"},
                                                           {"XDG_CACHE_HOME", "cache"},
                                                           {"XDG_RUNTIME_DIR", "runtime"}};
    for (const auto& [variable, folder] : folders) {
        const QString path = _home + QLatin1Char('/') + QLatin1String(folder);
        QDir().mkpath(path);
        // XDG_RUNTIME_DIR has to be accessible to its owner alone; the others get the same mode.
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        env.insert(QLatin1String(variable), path);
    }
    // Comes last so that it can override any variable set above.
    if (_change) _change(env);
    return env;
}

// Ends the player with no chance to save or clean up, unlike stop(), and keeps what it had
// printed.
void HostSession::kill() {
    if (_process.state() == QProcess::NotRunning) return;
    _process.kill();
    _process.waitForFinished(5000);
    readOutput();
}

bool HostSession::start(int timeoutMs, const QStringList& arguments) {
    // Has to come first: it creates the folders, and watchFolders() skips those that don't exist.
    const QProcessEnvironment env = environment();
    _lines.clear();
    _errors.clear();
    _pendingOut.clear();
    _window.clear();
    // The host's data (its documents) and settings.
    watchFolders(_home + QStringLiteral("/data"));
    watchFolders(_home + QStringLiteral("/config"));
    _process.setProcessEnvironment(env);
    _process.start(_hostPath, arguments);
    if (!_process.waitForStarted(5000)) {
        _failure = QStringLiteral("TessaHost did not start: ") + _process.errorString();
        return false;
    }
    // Shown: the window is visible and has its full size.
    const bool shown = waitFor(
        [this] {
            readOutput();
            const QStringList windows = visibleWindows();
            for (const QString& window : windows) {
                // windowGeometry() measures `_window`, so each candidate is put there before its
                // width is known.
                _window = window;
                if (windowGeometry().width() >= 300) return true;
            }
            // No candidate was wide enough. A player that has ended stops the wait early, and the
            // empty id then marks the failure below.
            _window.clear();
            return _process.state() == QProcess::NotRunning;
        },
        timeoutMs, 100);
    if (!shown || _window.isEmpty()) {
        _failure = QStringLiteral("no window; stderr:\n") + errorOutput();
        return false;
    }
    return true;
}

// True only when the player was still running, ended in time after SIGTERM and returned 0. One
// that had already ended by itself gives false.
bool HostSession::stop(int timeoutMs) {
    if (_process.state() == QProcess::NotRunning) return false;
    ::kill(pid_t(_process.processId()), SIGTERM);
    const bool ended = _process.waitForFinished(timeoutMs);
    // Picks up lines printed during shutdown, so they can still be checked afterwards.
    readOutput();
    return ended && _process.exitStatus() == QProcess::NormalExit && _process.exitCode() == 0;
}

// Only whole lines are stored: after "ab\ncd" the list gains "ab", and "cd" waits for its newline.
// Decoding by line also keeps a UTF-8 character split between two reads intact.
void HostSession::readOutput() {
    _pendingOut += _process.readAllStandardOutput();
    _errors += QString::fromUtf8(_process.readAllStandardError());
    qsizetype end;
    while ((end = _pendingOut.indexOf('\n')) >= 0) {
        _lines << QString::fromUtf8(_pendingOut.left(end));
        _pendingOut.remove(0, end + 1);
    }
}

QStringList HostSession::consoleLines() {
    // Takes in what is already in the pipe, without waiting.
    _process.waitForReadyRead(0);
    readOutput();
    return _lines;
}

QString HostSession::errorOutput() {
    readOutput();
    return _errors;
}

// Reads the file afresh on each call, so a poll sees the player's latest save. A missing file or
// key gives an invalid QVariant, whose toInt() is 0.
QVariant HostSession::setting(const QString& key) const {
    QFile file(configDirectory() + QStringLiteral("/settings.json"));
    if (!file.open(QIODevice::ReadOnly)) return {};
    const QByteArray text = file.readAll();
    if (!text.contains(key.toUtf8())) return {};
    // Whatever the store's layout, the value sits under its key somewhere in the object.
    std::function<QVariant(const QJsonValue&)> find = [&](const QJsonValue& value) -> QVariant {
        if (!value.isObject()) return {};
        const QJsonObject object = value.toObject();
        // A key at this level wins over one nested deeper; arrays are not searched.
        if (object.contains(key)) return object.value(key).toVariant();
        for (const QJsonValue& child : object) {
            const QVariant found = find(child);
            if (found.isValid()) return found;
        }
        return {};
    };
    // Text caught half written parses to an empty object, so the result is invalid and a poll
    // simply looks again.
    return find(QJsonDocument::fromJson(text).object());
}

bool HostSession::waitForConsoleLine(const QString& line, int timeoutMs) {
    return waitForConsoleLine([&line](const QString& l) { return l == line; }, timeoutMs);
}

// Searches all lines since start(), so one printed before the call counts too, and a repeat of an
// earlier line can't be awaited this way.
bool HostSession::waitForConsoleLine(const std::function<bool(const QString&)>& matches, int timeoutMs) {
    const QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        readOutput();
        if (std::any_of(_lines.begin(), _lines.end(), matches)) return true;
        // Checked after reading and matching, so the last words of a player that has just ended
        // still count.
        if (deadline.hasExpired() || _process.state() != QProcess::Running) return false;
        // Sleeps until the host writes something (or ends).
        _process.waitForReadyRead(int(std::max<qint64>(1, deadline.remainingTime())));
    }
}

std::optional<QByteArray> HostSession::xdotool(const QStringList& args) const {
    return _display.run(QStringLiteral("xdotool"), args);
}

QStringList HostSession::visibleWindows() const {
    const std::optional<QByteArray> out = xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                                   QStringLiteral("--pid"), QString::number(_process.processId())});
    // xdotool search exits with an error when it finds nothing, so this is also the ordinary "no
    // windows" case.
    if (!out) return {};
    return QString::fromLatin1(*out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

QRect HostSession::windowGeometry() const {
    const std::optional<QByteArray> out =
        xdotool({QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), _window});
    if (!out) return {};
    int x = 0, y = 0, w = 0, h = 0;
    // The answer has lines such as "X=10" and "WIDTH=400"; others are ignored.
    for (const QString& line : QString::fromLatin1(*out).split(QLatin1Char('\n'))) {
        const int value = line.section(QLatin1Char('='), 1).toInt();
        if (line.startsWith(QLatin1String("X="))) x = value;
        if (line.startsWith(QLatin1String("Y="))) y = value;
        if (line.startsWith(QLatin1String("WIDTH="))) w = value;
        if (line.startsWith(QLatin1String("HEIGHT="))) h = value;
    }
    return QRect(x, y, w, h);
}

// When several other windows are visible, the last one listed is returned.
std::optional<QString> HostSession::waitForOtherWindow(int timeoutMs) const {
    std::optional<QString> found;
    waitFor(
        [&] {
            for (const QString& window : visibleWindows())
                if (window != _window) found = window;
            return found.has_value();
        },
        timeoutMs, 50);
    return found;
}

bool HostSession::waitForWindowGone(const QString& window, int timeoutMs) const {
    return waitFor([&] { return !visibleWindows().contains(window); }, timeoutMs, 50);
}

// The window's place is asked for each time, so it may have moved: with the window at (100, 50),
// the point (20, 30) is clicked at (120, 80). Returns without waiting for the player to react.
void HostSession::click(QPoint inWindow, int button) const {
    const QPoint at = windowGeometry().topLeft() + inWindow;
    xdotool({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()), QStringLiteral("click"),
             QString::number(button)});
}

// The button stays down after xdotool exits, until releaseMouse(), which makes a long press
// possible.
void HostSession::pressMouse(QPoint inWindow) const {
    const QPoint at = windowGeometry().topLeft() + inWindow;
    xdotool({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()), QStringLiteral("mousedown"),
             QStringLiteral("1")});
}

void HostSession::releaseMouse() const {
    xdotool({QStringLiteral("mouseup"), QStringLiteral("1")});
}

// key() and type() name no window and reach whichever has the focus, so call this before them.
void HostSession::focus(const QString& window) const {
    xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), window});
}

void HostSession::key(const QString& keys) const {
    xdotool({QStringLiteral("key"), keys});
}

void HostSession::type(const QString& text) const {
    xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("2"), text});
}

// Cut from the screen, so anything lying over the window is in the picture too. An empty `rect`
// means the whole window.
QImage HostSession::grab(const QRect& rect) const {
    const QRect window = windowGeometry();
    const QRect area = rect.isEmpty() ? window : rect.translated(window.topLeft());
    return _display.grab(area);
}

bool HostSession::waitUntilStill(const QRect& rect, const std::optional<QImage>& before, int timeoutMs) const {
    // Still is the same picture at both ends of a span: two grabs at least this far apart. A look
    // that an event brings sooner would take two grabs within one frame of an animation for an end.
    constexpr int kSpanMs = 30;
    QImage last = grab(rect);
    QElapsedTimer sinceLast;
    sinceLast.start();
    // With `before`, the picture must first differ from it; otherwise the calm before a click
    // takes effect would pass for the end. Without it, the first equal pair is enough.
    bool changed = !before || last != *before;
    return waitFor(
        [&] {
            // waitFor() also looks when events arrive, which may be too soon after the last grab.
            if (sinceLast.elapsed() < kSpanMs) return false;
            const QImage now = grab(rect);
            sinceLast.restart();
            const bool still = changed && now == last;
            // With `before` A and grabs A, A, B, B, the second A is not still, the first B sets
            // `changed`, and the second B ends the wait. Without `before`, `changed` is already
            // true, so the empty optional is never read.
            changed = changed || now != *before;
            last = now;
            return still;
        },
        timeoutMs, kSpanMs);
}

}  // namespace e2e
