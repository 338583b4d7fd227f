// TessaHost started as a real process on the offscreen platform.
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QTemporaryDir>
#include <csignal>

#include "support/host_environment.h"

namespace {

const QString kBinDir = QStringLiteral(TESSA_BIN_DIR);

using testing_support::hostEnvironment;

// Waits until the process has written a line matching `pattern` to standard error.
QRegularExpressionMatch waitForLine(QProcess& process, QString& log, const QRegularExpression& pattern, int timeoutMs) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < timeoutMs) {
        process.waitForReadyRead(100);
        log += QString::fromUtf8(process.readAllStandardError());
        const auto match = pattern.match(log);
        if (match.hasMatch()) return match;
        if (process.state() == QProcess::NotRunning) break;
    }
    return {};
}

// The host runs on the same offscreen platform as this test, so it sees the same screen.
QRect offscreenScreenGeometry() {
    return QGuiApplication::primaryScreen()->availableGeometry();
}

TEST(HostProcess, StartsRegistersShowsCentredAndEndsWithItsWindow) {
    QTemporaryDir home;
    QProcess host;
    host.setProcessEnvironment(hostEnvironment(home));
    host.start(kBinDir + "/TessaHost", {});
    ASSERT_TRUE(host.waitForStarted(5000));

    QString log;
    const auto shown = waitForLine(
        host, log,
        QRegularExpression(
            R"(tessa\.window: shown frame QRect\((-?\d+),(-?\d+) (\d+)x(\d+)\) content QRect\(-?\d+,-?\d+ (\d+)x(\d+)\))"),
        20000);
    ASSERT_TRUE(shown.hasMatch()) << log.toStdString();

    // The plug-ins, in order, each under its own class name; App's main ran.
    QStringList registered;
    for (const auto& m : QRegularExpression(R"(registered plug-in (\w+))").globalMatch(log))
        registered << m.captured(1);
    EXPECT_EQ(registered, (QStringList{"DocumentsDirectoryPlugin", "ScreenGeometryPlugin", "KeyValueStorePlugin",
                                       "OutsideFilesPlugin", "SqlitePlugin", "VideoEnginePlugin", "WindowControlPlugin",
                                       "SpeechActivityPlugin"}));
    EXPECT_TRUE(log.contains("running App main"));

    // A 600×800 window in the middle of the screen's visible area.
    const QRect screen = offscreenScreenGeometry();
    const QRect frame(shown.captured(1).toInt(), shown.captured(2).toInt(), shown.captured(3).toInt(),
                      shown.captured(4).toInt());
    EXPECT_EQ(QSize(shown.captured(5).toInt(), shown.captured(6).toInt()), QSize(600, 800));
    EXPECT_EQ(frame.x(), screen.x() + (screen.width() - frame.width()) / 2);
    // A window system may keep a frame taller than the visible area at its top.
    const int centredY = screen.y() + (screen.height() - frame.height()) / 2;
    EXPECT_TRUE(frame.y() == centredY || frame.y() == std::max(screen.y(), centredY)) << frame.y();

    // Closing the window (as SIGTERM does) ends the process normally.
    ::kill(host.processId(), SIGTERM);
    ASSERT_TRUE(host.waitForFinished(10000));
    EXPECT_EQ(host.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(host.exitCode(), 0);
    log += QString::fromUtf8(host.readAllStandardError());
    EXPECT_FALSE(log.contains("Unhandled Exception")) << log.toStdString();
}

// A copy of the host without a usable App beside it.
struct BrokenInstall {
    QTemporaryDir dir;
    BrokenInstall() {
        QFile::copy(kBinDir + "/TessaHost", dir.filePath("TessaHost"));
        QFile::copy(kBinDir + "/libtessa_engine.so", dir.filePath("libtessa_engine.so"));
        QFile::setPermissions(dir.filePath("TessaHost"), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    }
    QString run() {
        QTemporaryDir home;
        QProcess host;
        host.setProcessEnvironment(hostEnvironment(home));
        host.start(dir.filePath("TessaHost"), {});
        EXPECT_TRUE(host.waitForFinished(20000));
        EXPECT_EQ(host.exitStatus(), QProcess::NormalExit);
        EXPECT_NE(host.exitCode(), 0);
        return QString::fromUtf8(host.readAllStandardError());
    }
};

TEST(HostProcess, MissingAppLibraryIsNamedAndFails) {
    BrokenInstall install;
    const QString err = install.run();
    EXPECT_TRUE(err.contains("libApp.so")) << err.toStdString();
    EXPECT_TRUE(err.contains("cannot load App library")) << err.toStdString();
}

TEST(HostProcess, AppLibraryWithoutEntryPointIsNamedAndFails) {
    BrokenInstall install;
    QFile::copy(kBinDir + "/liblibrary_without_entry_point.so", install.dir.filePath("libApp.so"));
    const QString err = install.run();
    EXPECT_TRUE(err.contains("has no entry point tessa_app_main")) << err.toStdString();
}

// What a Linux program answers on its command line, with no display to show a window on: help
// and version on standard output and 0; an option it does not know, a usage line on standard
// error and 2.
TEST(HostProcess, AnswersHelpVersionAndUnknownOptionsWithoutADisplay) {
    struct Case {
        QStringList arguments;
        int exitCode;
        const char* out;  // what standard output holds (empty: nothing)
        const char* err;
    };
    const Case cases[] = {
        {{"--help"}, 0, "Usage: TessaHost [OPTION]... [FILE]", ""},
        {{"-h"}, 0, "Usage: TessaHost [OPTION]... [FILE]", ""},
        {{"--version"}, 0, "TessaHost 0.1.0\n", ""},
        {{"lesson.MP4", "--help"}, 0, "Usage: TessaHost", ""},
        {{"--bogus"}, 2, "", "TessaHost: unknown option '--bogus'\nUsage: TessaHost [--help] [--version] [FILE]\n"},
        {{"-x", "lesson.MP4"}, 2, "", "TessaHost: unknown option '-x'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        QTemporaryDir home;
        QProcess host;
        QProcessEnvironment environment = hostEnvironment(home);
        environment.remove(QStringLiteral("DISPLAY"));
        environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
        host.setProcessEnvironment(environment);
        host.start(kBinDir + "/TessaHost", c.arguments);
        ASSERT_TRUE(host.waitForFinished(20000));
        EXPECT_EQ(host.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(host.exitCode(), c.exitCode);
        const QString out = QString::fromUtf8(host.readAllStandardOutput());
        const QString err = QString::fromUtf8(host.readAllStandardError());
        if (*c.out)
            EXPECT_TRUE(out.startsWith(QString::fromUtf8(c.out))) << out.toStdString();
        else
            EXPECT_TRUE(out.isEmpty()) << out.toStdString();
        if (*c.err)
            EXPECT_TRUE(err.startsWith(QString::fromUtf8(c.err))) << err.toStdString();
        else
            EXPECT_TRUE(err.isEmpty()) << err.toStdString();
    }
}

}  // namespace
