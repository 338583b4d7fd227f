// The one-player guard in-process: who becomes the player, what a later start hands over, and
// what a lock that is in the way does to a start.
#include "single_instance.h"

#include <grp.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QLocalSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstring>
#include <functional>
#include <thread>
#include <vector>

#include "support/event_loop.h"

namespace {

using host::SingleInstance;
using Role = SingleInstance::Role;

// A runtime folder of the test's own, private as a runtime folder is.
struct RuntimeFolder {
    QTemporaryDir dir;
    QString lock() const { return dir.filePath("tessa-player.lock"); }
};

// A lock file left in the folder by something else than a running player.
struct InTheWay {
    const char* name;
    std::function<void(const QString& lock)> make;
    bool rootWritesThere = false;  // a read-only folder stops anyone but root
};

void writeLock(const QString& path, const QByteArray& text, QFileDevice::Permissions permissions) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
    file.close();
    file.setPermissions(permissions);
}

// A later start, on a thread of its own (it blocks while it waits for the answer), with the
// player's event loop asleep between its events meanwhile; the thread wakes it when it is done.
Role laterStart(const QString& folder, const QString& file) {
    Role role = Role::player;
    QEventLoop loop;
    std::thread start([&] {
        SingleInstance later(folder);
        QString error;
        role = later.claim(file, &error);
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    loop.exec();
    start.join();
    return role;
}

class ALockNobodyCanRead : public ::testing::TestWithParam<InTheWay> {};

// It counts as left behind: the start becomes the player, and the next start finds it.
TEST_P(ALockNobodyCanRead, IsTakenOverAndTheGuardHolds) {
    RuntimeFolder runtime;
    GetParam().make(runtime.lock());
    SingleInstance first(runtime.dir.path());
    QString error;
    ASSERT_EQ(first.claim(std::nullopt, &error), Role::player) << error.toStdString();
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();

    QString handed;
    QObject::connect(&first, &SingleInstance::handedOver, [&](const QString& file) { handed = file; });
    const Role later = laterStart(runtime.dir.path(), QStringLiteral("/media/a lesson.srt"));
    EXPECT_EQ(later, Role::handedOff);
    EXPECT_EQ(handed, QStringLiteral("/media/a lesson.srt"));
}

INSTANTIATE_TEST_SUITE_P(
    Locks, ALockNobodyCanRead,
    ::testing::Values(InTheWay{"Empty",
                               [](const QString& lock) { writeLock(lock, "", QFile::ReadOwner | QFile::WriteOwner); }},
                      InTheWay{"NotALock",
                               [](const QString& lock) {
                                   writeLock(lock, "\x01\x02 not a process\n", QFile::ReadOwner | QFile::WriteOwner);
                               }},
                      // Unreadable for anyone but root; for root it is an empty one.
                      InTheWay{"NoPermissions", [](const QString& lock) { writeLock(lock, "", {}); }}),
    [](const auto& info) { return std::string(info.param.name); });

// A lock that cannot be made, or one in the way that cannot be removed: the start plays all the
// same, and says why.
class ALockThatCannotBeHad : public ::testing::TestWithParam<InTheWay> {};

TEST_P(ALockThatCannotBeHad, LetsTheStartPlayWithoutTheGuard) {
    if (GetParam().rootWritesThere && ::geteuid() == 0)
        GTEST_SKIP() << "root writes in a read-only folder; the end-to-end test makes a read-only file system";
    RuntimeFolder runtime;
    GetParam().make(runtime.lock());
    SingleInstance instance(runtime.dir.path());
    QString error;
    EXPECT_EQ(instance.claim(QStringLiteral("/media/a.MP4"), &error), Role::unguarded);
    EXPECT_TRUE(error.contains(runtime.lock())) << error.toStdString();
    QFile::setPermissions(runtime.dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

INSTANTIATE_TEST_SUITE_P(
    Locks, ALockThatCannotBeHad,
    ::testing::Values(InTheWay{"AFolderInItsPlace", [](const QString& lock) { ASSERT_TRUE(QDir().mkpath(lock)); }},
                      InTheWay{"AReadOnlyFolder",
                               [](const QString& lock) {
                                   QFile::setPermissions(QFileInfo(lock).path(), QFile::ReadOwner | QFile::ExeOwner);
                               },
                               true},
                      InTheWay{"AReadOnlyFolderWithALeftOverLock",
                               [](const QString& lock) {
                                   writeLock(lock, "", QFile::ReadOwner | QFile::WriteOwner);
                                   QFile::setPermissions(QFileInfo(lock).path(), QFile::ReadOwner | QFile::ExeOwner);
                               },
                               true}),
    [](const auto& info) { return std::string(info.param.name); });

// A process of another user that reaches the player's socket (through a link in a folder it may
// enter) hands it nothing: the player looks at who is at the other end.
TEST(SingleInstance, TakesNothingFromAnotherUser) {
    if (::geteuid() != 0) GTEST_SKIP() << "only root can start a process of another user";
    RuntimeFolder runtime;
    SingleInstance player(runtime.dir.path());
    QString error;
    ASSERT_EQ(player.claim(std::nullopt, &error), Role::player) << error.toStdString();
    bool handed = false;
    QObject::connect(&player, &SingleInstance::handedOver, [&] { handed = true; });
    QTemporaryDir open;
    ::chmod(QFile::encodeName(open.path()).constData(), 0777);
    const QByteArray socket = QFile::encodeName(runtime.dir.filePath("tessa-player.socket"));
    const QByteArray reachable = QFile::encodeName(open.filePath("player.socket"));
    ASSERT_EQ(::link(socket.constData(), reachable.constData()), 0);
    ::chmod(reachable.constData(), 0777);

    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Only what may run in a forked child of a threaded process.
        if (::setgroups(0, nullptr) != 0 || ::setgid(54321) != 0 || ::setuid(54321) != 0) ::_exit(3);
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, reachable.constData(), sizeof address.sun_path - 1);
        if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) ::_exit(4);
        const char request[] = "open /etc/shadow\n";
        // The player may have hung up already: that is a refusal too, not a broken pipe's signal.
        if (::send(fd, request, sizeof request - 1, MSG_NOSIGNAL) != ssize_t(sizeof request - 1)) ::_exit(5);
        char answer[8] = {};
        const ssize_t got = ::read(fd, answer, sizeof answer);
        ::_exit(got == 3 && std::memcmp(answer, "ok\n", 3) == 0 ? 0 : 1);
    }
    int status = 0;
    bool ended = false;  // reaped once: a second waitpid would find no child
    testing_support::runUntil([&] { return ended || (ended = ::waitpid(child, &status, WNOHANG) == child); }, 60'000);
    ASSERT_TRUE(WIFEXITED(status));
    const int outcome = WEXITSTATUS(status);
    EXPECT_TRUE(outcome == 1 || outcome == 5) << outcome << " (3: no other user; 4: not connected; 0: answered)";
    QCoreApplication::processEvents();
    EXPECT_FALSE(handed);
}

bool waitUntil(const std::function<bool()>& done) {
    return testing_support::runUntil(done, 60'000);
}

// While every descriptor is taken the undefined-behaviour sanitizer cannot check the type of a
// call it has not seen yet (it opens a pipe to do so) and reports a fault that is not there, so
// this wait makes no member call of a Qt object; a timer the caller started before wakes the loop
// to look again.
bool waitWithEveryDescriptorTaken(const std::function<bool()>& done) {
    const QDeadlineTimer deadline(60'000);
    while (!done() && !deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    return done();
}

// A client that connects and says nothing is let go: it only holds a descriptor of the player's.
TEST(SingleInstance, DropsAClientThatSaysNothing) {
    RuntimeFolder runtime;
    SingleInstance player(runtime.dir.path());
    QString error;
    ASSERT_EQ(player.claim(std::nullopt, &error), Role::player) << error.toStdString();
    QLocalSocket silent;
    silent.connectToServer(runtime.dir.filePath("tessa-player.socket"));
    ASSERT_TRUE(silent.waitForConnected(5000));
    EXPECT_TRUE(waitUntil([&] { return silent.state() == QLocalSocket::UnconnectedState; }));
}

// Out of descriptors, the server cannot take a connection and stops listening; once there are
// descriptors again it listens again, and a later start hands its file over as before.
TEST(SingleInstance, ListensAgainAfterRunningOutOfDescriptors) {
    RuntimeFolder runtime;
    SingleInstance player(runtime.dir.path());
    QString error;
    ASSERT_EQ(player.claim(std::nullopt, &error), Role::player) << error.toStdString();
    QString handed;
    QObject::connect(&player, &SingleInstance::handedOver, [&](const QString& file) { handed = file; });
    const QString socketPath = runtime.dir.filePath("tessa-player.socket");

    QTimer tick;  // wakes the wait below
    tick.start(5);
    rlimit limit{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &limit), 0);
    rlimit low = limit;
    low.rlim_cur = std::min<rlim_t>(limit.rlim_cur, 512);
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &low), 0);
    // Every descriptor taken but one, which the client's connection takes.
    std::vector<int> taken;
    for (int fd; (fd = ::dup(0)) >= 0;) taken.push_back(fd);
    ::close(taken.back());
    taken.pop_back();
    const int client = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(client, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, QFile::encodeName(socketPath).constData(), sizeof address.sun_path - 1);
    ASSERT_EQ(::connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    const bool stopped = waitWithEveryDescriptorTaken([&] { return !QFile::exists(socketPath); });
    ::close(client);
    for (int fd : taken) ::close(fd);
    ::setrlimit(RLIMIT_NOFILE, &limit);
    ASSERT_TRUE(stopped) << "the server took the connection";

    EXPECT_EQ(laterStart(runtime.dir.path(), QStringLiteral("/media/after.srt")), Role::handedOff);
    EXPECT_EQ(handed, QStringLiteral("/media/after.srt"));
}

}  // namespace
