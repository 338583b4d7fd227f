// The one-player guard in-process: who becomes the player, what a later start hands over, and
// what a lock that is in the way does to a start.
#include "single_instance.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <atomic>
#include <functional>
#include <thread>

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
    // The later start blocks while it waits for the answer, so it runs on a thread of its own.
    std::atomic<bool> done = false;
    Role later = Role::failed;
    std::thread start([&] {
        SingleInstance second(runtime.dir.path());
        QString secondError;
        later = second.claim(QStringLiteral("/media/a lesson.srt"), &secondError);
        done = true;
    });
    while (!done) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    start.join();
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

}  // namespace
