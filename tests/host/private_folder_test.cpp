// The folder of the player's lock and socket: only one that this user alone may reach is taken.
#include "private_folder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <functional>

#include "single_instance.h"

namespace {

struct Case {
    const char* name;
    // Makes what the case names at `path`, in a folder of the test's own (`dir`).
    std::function<void(const QString& dir, const QString& path)> make;
    bool taken;
    bool needsRoot = false;  // only root can give a folder to another user
};

class MakePrivateFolder : public ::testing::TestWithParam<Case> {};

TEST_P(MakePrivateFolder, TakesOnlyAFolderOfThisUsersAlone) {
    if (GetParam().needsRoot && ::geteuid() != 0) GTEST_SKIP() << "only root can make a folder of another user's";
    QTemporaryDir dir;
    const QString path = dir.filePath("runtime");
    GetParam().make(dir.path(), path);
    QString why;
    EXPECT_EQ(host::makePrivateFolder(path, &why), GetParam().taken) << why.toStdString();
    EXPECT_EQ(why.isEmpty(), GetParam().taken) << why.toStdString();
    if (GetParam().taken) {
        EXPECT_EQ(QFileInfo(path).permissions() & 0x0077, 0);
    }
}

void folder(const QString& path, mode_t mode) {
    ASSERT_EQ(::mkdir(QFile::encodeName(path).constData(), mode), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Folders, MakePrivateFolder,
    ::testing::Values(Case{"Missing", [](const QString&, const QString&) {}, true},
                      Case{"OwnWithMode0700", [](const QString&, const QString& path) { folder(path, 0700); }, true},
                      Case{"OthersMayEnter", [](const QString&, const QString& path) { folder(path, 0755); }, false},
                      Case{"AnyoneMayWrite", [](const QString&, const QString& path) { folder(path, 01777); }, false},
                      Case{"ALinkToAPrivateFolder",
                           [](const QString& dir, const QString& path) {
                               folder(dir + "/elsewhere", 0700);
                               ASSERT_TRUE(QFile::link(dir + "/elsewhere", path));
                           },
                           false},
                      Case{"AFile", [](const QString&, const QString& path) { QFile(path).open(QIODevice::WriteOnly); },
                           false},
                      Case{"AnotherUsersFolder",
                           [](const QString&, const QString& path) {
                               folder(path, 0700);
                               ASSERT_EQ(::chown(QFile::encodeName(path).constData(), 54321, 54321), 0);
                           },
                           false, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MakePrivateFolder, TakesNoRelativeOrEmptyPath) {
    for (const QString& path : {QString(), QStringLiteral("runtime"), QStringLiteral("./runtime")}) {
        QString why;
        EXPECT_FALSE(host::makePrivateFolder(path, &why)) << path.toStdString();
        EXPECT_FALSE(why.isEmpty());
    }
}

// With no runtime folder given (su, ssh, some containers), or one that others may enter, the
// player's folder is one of this user's own in the temporary folder: never a relative name,
// never one shared with other users.
TEST(SingleInstanceFolder, WithoutAPrivateRuntimeFolderIsOneOfThisUsersOwn) {
    QTemporaryDir temporary;
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    const QByteArray tmpdir = qgetenv("TMPDIR");
    qputenv("TMPDIR", QFile::encodeName(temporary.path()));
    QDir().mkpath(temporary.filePath("shared"));
    QFile::setPermissions(temporary.filePath("shared"), QFileDevice::Permissions(0x7777));
    for (const QByteArray& given :
         {QByteArray(), QByteArray("relative"), QFile::encodeName(temporary.filePath("shared"))}) {
        if (given.isEmpty())
            qunsetenv("XDG_RUNTIME_DIR");
        else
            qputenv("XDG_RUNTIME_DIR", given);
        const QString chosen = host::SingleInstance::defaultFolder();
        EXPECT_EQ(chosen, temporary.filePath(QStringLiteral("tessa-player-%1").arg(::geteuid())))
            << given.toStdString();
    }
    const auto restore = [](const char* name, const QByteArray& value) {
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    };
    restore("XDG_RUNTIME_DIR", runtime);
    restore("TMPDIR", tmpdir);
}

}  // namespace
