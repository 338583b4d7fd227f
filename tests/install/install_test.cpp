// An install into a temporary prefix holds everything the player needs, and the installed
// program runs from there.
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <csignal>

#include "support/host_environment.h"

namespace {

// Standard error is merged into standard output so that the failure message carries both. A
// program that cannot start, takes over two minutes or exits with a code other than 0 is reported
// through ADD_FAILURE, which does not stop the test: the caller goes on with the returned string.
QString run(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (!process.waitForFinished(120000) || process.exitCode() != 0)
        ADD_FAILURE() << program.toStdString() << " failed:\n" << process.readAll().toStdString();
    return QString::fromUtf8(process.readAll());
}

class Installed : public ::testing::Test {
protected:
    // Installs once for the whole suite, since the tests only read the result. A failed install is
    // recorded, but the tests still run against whatever lies under the prefix.
    static void SetUpTestSuite() {
        // The space and the Chinese characters make every test also check that such a prefix
        // works.
        prefix = new QTemporaryDir(QDir::tempPath() + QStringLiteral("/tessa install 安装-XXXXXX"));
        run(QStringLiteral(TESSA_CMAKE), {"--install", QStringLiteral(TESSA_BUILD_DIR), "--prefix", prefix->path()});
    }
    static void TearDownTestSuite() {
        // Deleting the QTemporaryDir also removes the installed tree from disk.
        delete prefix;
        prefix = nullptr;
    }
    // The folder holding the program and its libraries, whatever the library folder is called.
    static QString programDir() {
        // Follows the link in bin to the real program. This needs the command to be a symbolic
        // link; for anything else symLinkTarget() is empty.
        const QFileInfo command(prefix->filePath("bin/tessa-player"));
        return QFileInfo(command.symLinkTarget()).absolutePath();
    }
    static inline QTemporaryDir* prefix = nullptr;
};

TEST_F(Installed, HoldsTheProgramItsLibrariesAMenuEntryAndAnIcon) {
    const QFileInfo command(prefix->filePath("bin/tessa-player"));
    ASSERT_TRUE(command.isSymLink());
    EXPECT_TRUE(command.isExecutable());
    for (const char* name : {"TessaHost", "libApp.so", "libtessa_engine.so", "libtessa_video_engine_mpv.so",
                             "libtessa_speech_activity_detection.so"})
        EXPECT_TRUE(QFileInfo::exists(programDir() + "/" + name)) << name;

    // The menu entry and the AppStream metadata are named after the desktop id.
    QFile entry(prefix->filePath("share/applications/" TESSA_APP_ID ".desktop"));
    ASSERT_TRUE(entry.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(entry.readAll());
    EXPECT_TRUE(text.contains("Exec=tessa-player %f"));
    EXPECT_TRUE(text.contains("MimeType=video/mp4;"));
    EXPECT_TRUE(text.contains("Icon=tessa-player"));
    EXPECT_TRUE(QFileInfo::exists(prefix->filePath("share/icons/hicolor/scalable/apps/tessa-player.svg")));
    QFile metainfo(prefix->filePath("share/metainfo/" TESSA_APP_ID ".metainfo.xml"));
    ASSERT_TRUE(metainfo.open(QIODevice::ReadOnly));
    const QString metadata = QString::fromUtf8(metainfo.readAll());
    EXPECT_TRUE(metadata.contains("<id>" TESSA_APP_ID "</id>"));
    EXPECT_TRUE(metadata.contains("<launchable type=\"desktop-id\">" TESSA_APP_ID ".desktop</launchable>"));
    // A remaining '@' means that a placeholder of the template came through the build unreplaced.
    EXPECT_FALSE(metadata.contains('@')) << "a value was not filled in";
    EXPECT_TRUE(QFileInfo::exists(prefix->filePath("share/man/man1/tessa-player.1.gz")));
}

TEST_F(Installed, LibrariesAreFoundBesideTheProgramNotInTheBuildFolder) {
    for (const char* name : {"TessaHost", "libApp.so", "libtessa_video_engine_mpv.so"}) {
        const QString dynamic = run("readelf", {"-d", programDir() + "/" + name});
        EXPECT_FALSE(dynamic.contains(QStringLiteral(TESSA_BUILD_DIR))) << name;
        // A library may do without a run path, but one that has it must name its own folder and
        // nothing else: readelf prints the whole list in brackets, so "[$ORIGIN:/x]" would not
        // match.
        if (dynamic.contains("RUNPATH") || dynamic.contains("RPATH")) {
            EXPECT_TRUE(dynamic.contains("[$ORIGIN]")) << name << dynamic.toStdString();
        }
    }
}

TEST_F(Installed, StartsShowsItsWindowAndEndsWithIt) {
    QTemporaryDir home;
    QProcessEnvironment env = testing_support::hostEnvironment(home);
    env.remove("LD_LIBRARY_PATH");  // the installed program must find its libraries itself

    QProcess player;
    player.setProcessEnvironment(env);
    player.start(prefix->filePath("bin/tessa-player"), {});
    ASSERT_TRUE(player.waitForStarted(5000));
    QString log;
    QElapsedTimer timer;
    timer.start();
    // Stops at the message, at the end of the process or after a minute. The output is gathered in
    // one string because the message may arrive split over two reads.
    while (!log.contains("tessa.window: shown") && player.state() == QProcess::Running && timer.elapsed() < 60000) {
        player.waitForReadyRead(200);
        log += QString::fromUtf8(player.readAllStandardError());
    }
    ASSERT_TRUE(log.contains("tessa.window: shown")) << log.toStdString();

    ::kill(player.processId(), SIGTERM);
    ASSERT_TRUE(player.waitForFinished(20000));
    // A process killed by an unhandled SIGTERM would count as CrashExit, so this requires the
    // player to catch the signal and end by itself.
    EXPECT_EQ(player.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(player.exitCode(), 0);
}

}  // namespace
