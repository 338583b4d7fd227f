// One player per user: a later start of the program hands its file to the running player and
// ends; a player killed with kill -9 leaves nothing that stops the next start; two starts at the
// same instant make one player; a lock that cannot be made or read never keeps the player from
// starting.
#include <gtest/gtest.h>
#include <pwd.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QProcess>
#include <QTemporaryDir>
#include <cstring>
#include <vector>

#include "e2e_harness.h"
#include "end_to_end_test.h"
#include "video/test_videos.h"

namespace {

const QString kHost = QStringLiteral(TESSA_BIN_DIR "/TessaHost");

const QByteArray kLessonSrt =
    "1\n00:00:00,200 --> 00:00:00,900\nOne.\n\n"
    "2\n00:00:01,200 --> 00:00:01,900\nTwo.\n二。\n\n";

// The windows a process shows on the display.
int visibleWindowsOf(const e2e::XDisplay& display, qint64 pid) {
    const auto found = display.run("xdotool", {"search", "--onlyvisible", "--pid", QString::number(pid)});
    return found ? int(QString::fromLatin1(*found).split('\n', Qt::SkipEmptyParts).size()) : 0;
}

// A start of the program beside the session's, as a menu or a file manager makes it.
struct LaterStart {
    QProcess process;
    LaterStart(const e2e::HostSession& session, const QStringList& arguments, const QString& folder = {}) {
        process.setProcessEnvironment(session.environment());
        if (!folder.isEmpty()) process.setWorkingDirectory(folder);
        process.start(kHost, arguments);
    }
    ~LaterStart() {
        if (process.state() == QProcess::NotRunning) return;
        process.kill();
        process.waitForFinished(5000);
    }
    // Ended by itself with 0, having shown nothing.
    bool handedOff(int timeoutMs = 20000) {
        const bool ended = process.state() == QProcess::NotRunning || process.waitForFinished(timeoutMs);
        return ended && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    }
};

// A program of another local user: a user id no account has, given to the process alone
// (setpriv), so that the machine gains no account.
struct OtherUser {
    uid_t uid = 54321;
    OtherUser() {
        while (::getpwuid(uid)) ++uid;
    }
    // A folder of the other user's, inside `parent`.
    QString folder(const QString& parent, const QString& name, mode_t mode = 0700) const {
        const QString path = parent + QLatin1Char('/') + name;
        QDir().mkpath(path);
        ::chown(QFile::encodeName(path).constData(), uid, uid);
        ::chmod(QFile::encodeName(path).constData(), mode);
        return path;
    }
};

// Another user's listener that answers "ok" to anything, and logs what it got.
struct ForeignListener {
    QProcess process;
    QString log;
    ForeignListener(const OtherUser& user, const QString& socket, const QString& logFile) : log(logFile) {
        process.start("setpriv",
                      {QStringLiteral("--reuid=%1").arg(user.uid), QStringLiteral("--regid=%1").arg(user.uid),
                       "--clear-groups", QStringLiteral(TESSA_BIN_DIR "/foreign_listener"), socket, log});
    }
    ~ForeignListener() {
        process.kill();
        process.waitForFinished(5000);
    }
    QStringList got() const {
        QFile file(log);
        if (!file.open(QIODevice::ReadOnly)) return {};
        return QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
    }
    bool listening() const {
        return e2e::waitFor([&] { return got().contains("listening"); }, 10000);
    }
};

class SingleInstanceEndToEnd : public e2e::EndToEndTest {
protected:
    QTemporaryDir media{QDir::tempPath() + QStringLiteral("/tessa media 媒体-XXXXXX")};
};

// A video from the first start, its subtitles from a second start: one window imports both, and
// a third start with no file only brings the window forward.
TEST_P(SingleInstanceEndToEnd, ASecondStartHandsItsFileToTheFirstWindow) {
    const QString video = testing_support::makeVideo(media.path(), {"Lesson.MP4", 320, 180, 3, true});
    ASSERT_FALSE(video.isEmpty()) << "ffmpeg failed";
    const QString srt = testing_support::writeFile(media.filePath("Lesson.srt"), kLessonSrt);

    e2e::HostSession host(display, home.path(), kHost, localHour());
    ASSERT_TRUE(host.start(30000, {video})) << host.failure().toStdString();
    ASSERT_TRUE(host.waitForConsoleLine("文件已复制到: " + host.documentsDirectory() + "/Lesson.MP4"))
        << host.consoleLines().join('\n').toStdString();

    {
        // Named relative to the folder it is started in, as a file manager may do.
        LaterStart second(host, {"Lesson.srt"}, media.path());
        ASSERT_TRUE(second.handedOff()) << second.process.readAllStandardError().toStdString();
        EXPECT_TRUE(second.process.readAllStandardError().isEmpty());
    }
    ASSERT_TRUE(host.waitForConsoleLine("文件已复制到: " + host.documentsDirectory() + "/Lesson.srt"))
        << host.consoleLines().join('\n').toStdString();
    const QStringList lines = host.consoleLines();
    EXPECT_TRUE(lines.contains("视频字幕路径 " + srt + " ")) << lines.join('\n').toStdString();
    EXPECT_EQ(host.visibleWindows().size(), 1);
    const QRect window(QPoint(0, 0), host.windowGeometry().size());
    ASSERT_TRUE(host.waitUntilStill(window));
    ASSERT_TRUE(screenshot("single-instance-1-both-imported"));

    LaterStart third(host, {});
    ASSERT_TRUE(third.handedOff());
    EXPECT_EQ(host.visibleWindows().size(), 1);
    ASSERT_TRUE(host.stop());
    EXPECT_EQ(host.setting("click_key").toString(), "Lesson");
}

// kill -9 leaves the lock and the socket behind; the next start is the player all the same. Then
// two starts at the same instant: one shows the window, the other hands over and ends.
TEST_P(SingleInstanceEndToEnd, AKilledPlayerIsTakenOverAndTwoStartsAtOnceMakeOne) {
    {
        e2e::HostSession killed(display, home.path(), kHost, localHour());
        ASSERT_TRUE(killed.start()) << killed.failure().toStdString();
        killed.kill();
    }
    ASSERT_TRUE(QFile::exists(home.filePath("runtime/tessa-player.socket")));
    e2e::HostSession next(display, home.path(), kHost, localHour());
    ASSERT_TRUE(next.start()) << next.failure().toStdString();
    ASSERT_TRUE(next.stop());

    e2e::HostSession session(display, home.path(), kHost, localHour());  // for its environment only
    LaterStart one(session, {});
    LaterStart other(session, {});
    // Exactly one of them ends by itself, with 0; the other shows its window and plays on. (The
    // wait hears of an end as it comes.)
    ASSERT_TRUE(e2e::waitFor(
        [&] { return one.process.state() == QProcess::NotRunning || other.process.state() == QProcess::NotRunning; },
        30000));
    LaterStart& ended = one.process.state() == QProcess::NotRunning ? one : other;
    LaterStart& player = &ended == &one ? other : one;
    EXPECT_TRUE(ended.handedOff()) << ended.process.readAllStandardError().toStdString();
    EXPECT_TRUE(e2e::waitFor([&] { return visibleWindowsOf(display, player.process.processId()) == 1; }, 30000));
    EXPECT_EQ(player.process.state(), QProcess::Running);
    ::kill(pid_t(player.process.processId()), SIGTERM);
    EXPECT_TRUE(player.process.waitForFinished(15000));
    EXPECT_EQ(player.process.exitCode(), 0);
}

// A lock file that names no player (left empty by a full disk, or cut short) is left over like a
// killed player's: the next start is the player, and the one after hands it its file.
TEST_P(SingleInstanceEndToEnd, ALockNobodyCanReadIsTakenOver) {
    const QString video = testing_support::makeVideo(media.path(), {"Lesson.MP4", 320, 180, 3, true});
    ASSERT_FALSE(video.isEmpty()) << "ffmpeg failed";
    e2e::HostSession host(display, home.path(), kHost, localHour());
    host.environment();  // makes the runtime folder
    ASSERT_FALSE(testing_support::writeFile(home.filePath("runtime/tessa-player.lock"), "").isEmpty());
    ASSERT_TRUE(host.start()) << host.failure().toStdString();
    LaterStart second(host, {video});
    ASSERT_TRUE(second.handedOff()) << second.process.readAllStandardOutput().toStdString();
    ASSERT_TRUE(host.waitForConsoleLine("文件已复制到: " + host.documentsDirectory() + "/Lesson.MP4"))
        << host.consoleLines().join('\n').toStdString();
    EXPECT_TRUE(host.consoleLines().filter("one-player guard").isEmpty())
        << host.consoleLines().join('\n').toStdString();
    ASSERT_TRUE(host.stop());
}

// A runtime folder that is full, or read-only: no lock can be made there. The player starts all
// the same, opens its file and says once why it plays without the guard. The folder is a small
// file system of the player's own, mounted where only it sees it (a user and mount namespace).
TEST_P(SingleInstanceEndToEnd, ARuntimeFolderFullOrReadOnlyLetsThePlayerStart) {
    QProcess probe;
    probe.start("unshare", {"--user", "--map-root-user", "--mount", "true"});
    if (!probe.waitForFinished(10000) || probe.exitStatus() != QProcess::NormalExit || probe.exitCode() != 0)
        GTEST_SKIP() << "this machine gives no user and mount namespace (unshare --user --mount), so no private "
                        "file system can be made full or read-only";
    const QString video = testing_support::makeVideo(media.path(), {"Lesson.MP4", 320, 180, 3, true});
    ASSERT_FALSE(video.isEmpty()) << "ffmpeg failed";
    const struct {
        const char* name;
        const char* mount;  // the runtime folder made what the case says
    } cases[] = {
        {"full",
         "mount -t tmpfs -o size=4k,mode=0700 tmpfs \"$XDG_RUNTIME_DIR\" && "
         "{ head -c 65536 /dev/zero > \"$XDG_RUNTIME_DIR/filler\"; true; } 2>/dev/null"},
        {"read-only", "mount -t tmpfs -o ro,mode=0700 tmpfs \"$XDG_RUNTIME_DIR\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir caseHome;
        e2e::HostSession host(display, caseHome.path(), "unshare", localHour());
        ASSERT_TRUE(host.start(30000, {"--user", "--map-root-user", "--mount", "sh", "-c",
                                       QString::fromLatin1(c.mount) + " && exec \"$0\" \"$1\"", kHost, video}))
            << host.failure().toStdString();
        ASSERT_TRUE(host.waitForConsoleLine("文件已复制到: " + host.documentsDirectory() + "/Lesson.MP4"))
            << host.consoleLines().join('\n').toStdString();
        const QString lock = caseHome.filePath("runtime/tessa-player.lock");
        EXPECT_EQ(host.consoleLines().filter("TessaHost: playing without the one-player guard: " + lock).size(), 1)
            << host.consoleLines().join('\n').toStdString();
        ASSERT_TRUE(host.stop());
    }
}

// With no runtime folder given (su, ssh, some containers), in a temporary folder that another
// user has laid traps in beforehand: the folder the toolkit would fall back to, made as theirs, a
// listener on the name shared by every user, and (in the second case) the player's own fallback
// folder taken too. The player never hands its file to them: it plays guarded in a private
// folder of its own, or, where even that name is taken, plays without the guard and says why.
TEST_P(SingleInstanceEndToEnd, AnotherUsersListenerInTheTemporaryFolderGetsNothing) {
    if (::geteuid() != 0) GTEST_SKIP() << "a process of another user can only be started by root";
    const QString video = testing_support::makeVideo(media.path(), {"Lesson.MP4", 320, 180, 3, true});
    ASSERT_FALSE(video.isEmpty()) << "ffmpeg failed";
    const OtherUser other;
    for (const bool ownFolderTaken : {false, true}) {
        SCOPED_TRACE(ownFolderTaken ? "its own fallback folder taken" : "the shared names taken");
        QTemporaryDir caseHome;
        QTemporaryDir temporary;  // the shared temporary folder, as /tmp is
        ::chmod(QFile::encodeName(temporary.path()).constData(), 01777);
        other.folder(temporary.path(),
                     QStringLiteral("runtime-") + QString::fromLocal8Bit(::getpwuid(::geteuid())->pw_name));
        const QString theirs = other.folder(temporary.path(), "theirs");
        const QString own = QStringLiteral("tessa-player-%1").arg(::geteuid());
        ForeignListener shared(other, temporary.filePath("tessa-player.socket"), theirs + "/shared.log");
        ASSERT_TRUE(shared.listening()) << shared.process.readAllStandardError().toStdString();
        std::optional<ForeignListener> inOwn;
        if (ownFolderTaken) {
            other.folder(temporary.path(), own, 0777);
            inOwn.emplace(other, temporary.filePath(own + "/tessa-player.socket"), theirs + "/own.log");
            ASSERT_TRUE(inOwn->listening());
        }
        const auto withoutRuntimeFolder = [&](QProcessEnvironment& env) {
            env.remove("XDG_RUNTIME_DIR");
            env.insert("TMPDIR", temporary.path());
        };
        e2e::HostSession host(display, caseHome.path(), kHost, localHour());
        host.changeEnvironment(withoutRuntimeFolder);
        // Where a relative name would land.
        const QString before = QDir::currentPath();
        QDir::setCurrent(caseHome.path());
        const bool started = host.start(30000, {video});
        QDir::setCurrent(before);
        ASSERT_TRUE(started) << host.failure().toStdString() << shared.got().join('\n').toStdString();
        ASSERT_TRUE(host.waitForConsoleLine("文件已复制到: " + host.documentsDirectory() + "/Lesson.MP4"))
            << host.consoleLines().join('\n').toStdString();
        EXPECT_FALSE(QFile::exists(caseHome.filePath("tessa-player.lock")));
        const QStringList guardOff = host.consoleLines().filter("playing without the one-player guard");
        if (ownFolderTaken) {
            ASSERT_EQ(guardOff.size(), 1) << host.consoleLines().join('\n').toStdString();
            EXPECT_TRUE(guardOff[0].contains(QStringLiteral("belongs to user %1").arg(other.uid)))
                << guardOff[0].toStdString();
            EXPECT_EQ(inOwn->got(), QStringList{"listening"});
        } else {
            EXPECT_TRUE(guardOff.isEmpty()) << guardOff.join('\n').toStdString();
            // The guard holds: a later start of this user's finds the player.
            host.changeEnvironment(withoutRuntimeFolder);
            LaterStart later(host, {}, caseHome.path());
            EXPECT_TRUE(later.handedOff());
        }
        EXPECT_EQ(shared.got(), QStringList{"listening"});
        ASSERT_TRUE(host.stop());
    }
}

// A socket in the player's own folder that another user listens on (root can put one there):
// the start sees whose it is, hands it nothing, and opens its file itself.
TEST_P(SingleInstanceEndToEnd, AnotherUsersSocketInThePlayersFolderGetsNothing) {
    if (::geteuid() != 0) GTEST_SKIP() << "a process of another user can only be started by root";
    const QString video = testing_support::makeVideo(media.path(), {"Lesson.MP4", 320, 180, 3, true});
    ASSERT_FALSE(video.isEmpty()) << "ffmpeg failed";
    const OtherUser other;
    QTemporaryDir place;
    ::chmod(QFile::encodeName(place.path()).constData(), 0755);
    const QString theirs = other.folder(place.path(), "theirs");
    ForeignListener listener(other, theirs + "/listener.socket", theirs + "/got.log");
    ASSERT_TRUE(listener.listening()) << listener.process.readAllStandardError().toStdString();

    e2e::HostSession host(display, home.path(), kHost, localHour());
    host.environment();  // makes the runtime folder
    // A live lock of this user's, so that the start looks for a player to hand its file to.
    QLockFile held(home.filePath("runtime/tessa-player.lock"));
    ASSERT_TRUE(held.tryLock(0));
    ASSERT_TRUE(QFile::rename(theirs + "/listener.socket", home.filePath("runtime/tessa-player.socket")));
    ASSERT_TRUE(host.start(60000, {video})) << host.failure().toStdString() << listener.got().join('\n').toStdString();
    ASSERT_TRUE(host.waitForConsoleLine("文件已复制到: " + host.documentsDirectory() + "/Lesson.MP4"))
        << host.consoleLines().join('\n').toStdString();
    EXPECT_EQ(host.consoleLines().filter(QStringLiteral("another user's (%1)").arg(other.uid)).size(), 1)
        << host.consoleLines().join('\n').toStdString();
    EXPECT_EQ(listener.got(), QStringList{"listening"});
    ASSERT_TRUE(host.stop());
}

// A busy local program holds more idle connections to the player than a process has descriptors
// (1,024): the player lets the silent ones go, and a later start still hands its file over.
TEST_P(SingleInstanceEndToEnd, IdleConnectionsBeyondTheDescriptorLimitKeepThePlayerReachable) {
    const QString video = testing_support::makeVideo(media.path(), {"Lesson.MP4", 320, 180, 3, true});
    ASSERT_FALSE(video.isEmpty()) << "ffmpeg failed";
    constexpr int kIdle = 1'041;
    rlimit limit{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &limit), 0);
    if (limit.rlim_max < rlim_t(kIdle + 200)) GTEST_SKIP() << "this test may hold too few descriptors";
    rlimit raised = limit;
    raised.rlim_cur = limit.rlim_max;
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &raised), 0);
    e2e::HostSession host(display, home.path(), "sh", localHour());  // with the usual limit
    ASSERT_TRUE(host.start(30000, {"-c", "ulimit -n 1024 && exec \"$0\"", kHost})) << host.failure().toStdString();
    const QByteArray socketPath = QFile::encodeName(home.filePath("runtime/tessa-player.socket"));
    std::vector<int> idle;
    const bool flooded = e2e::waitFor(
        [&] {
            while (int(idle.size()) < kIdle) {
                const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
                sockaddr_un address{};
                address.sun_family = AF_UNIX;
                std::strncpy(address.sun_path, socketPath.constData(), sizeof address.sun_path - 1);
                if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
                    ::close(fd);  // the backlog is full for now, or the socket is gone
                    return false;
                }
                idle.push_back(fd);
            }
            return true;
        },
        60000, 5);
    const auto closeIdle = [&] {
        for (int fd : idle) ::close(fd);
        ::setrlimit(RLIMIT_NOFILE, &limit);
    };
    if (!flooded) closeIdle();
    ASSERT_TRUE(flooded) << idle.size() << " connections made; " << host.consoleLines().join('\n').toStdString();
    LaterStart later(host, {video});
    const bool handedOff = later.handedOff();
    closeIdle();
    ASSERT_TRUE(handedOff) << later.process.exitCode() << later.process.readAllStandardOutput().toStdString()
                           << later.process.readAllStandardError().toStdString();
    ASSERT_TRUE(host.waitForConsoleLine("文件已复制到: " + host.documentsDirectory() + "/Lesson.MP4"))
        << host.consoleLines().join('\n').toStdString();
    ASSERT_TRUE(host.stop());
}

// A player that holds the lock but does not answer (stopped here): a later start opens its file
// itself, in a window of its own, and says why, instead of losing it.
TEST_P(SingleInstanceEndToEnd, AStartThatCannotHandOverOpensItsFileItself) {
    const QString video = testing_support::makeVideo(media.path(), {"Lesson.MP4", 320, 180, 3, true});
    ASSERT_FALSE(video.isEmpty()) << "ffmpeg failed";
    e2e::HostSession stopped(display, home.path(), kHost, localHour());
    ASSERT_TRUE(stopped.start()) << stopped.failure().toStdString();
    ::kill(pid_t(stopped.processId()), SIGSTOP);
    e2e::HostSession later(display, home.path(), kHost, localHour());
    const bool started = later.start(60000, {video});
    ::kill(pid_t(stopped.processId()), SIGCONT);
    ASSERT_TRUE(started) << later.failure().toStdString();
    ASSERT_TRUE(later.waitForConsoleLine("文件已复制到: " + later.documentsDirectory() + "/Lesson.MP4"))
        << later.consoleLines().join('\n').toStdString();
    EXPECT_EQ(later.consoleLines().filter("playing without the one-player guard").filter("does not answer").size(), 1)
        << later.consoleLines().join('\n').toStdString();
    ASSERT_TRUE(later.stop());
    ASSERT_TRUE(stopped.stop());
}

E2E_AT_ANY_HOUR(SingleInstanceEndToEnd);

}  // namespace
