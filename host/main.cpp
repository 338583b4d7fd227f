#include <sys/socket.h>
#include <unistd.h>

#include <QApplication>
#include <QFileInfo>
#include <QSocketNotifier>
#include <QThreadPool>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>

#include "app_delegate.h"
#include "command_line.h"
#include "main_window.h"
#include "outside_files_plugin.h"
#include "single_instance.h"

namespace {

// How long a closed window's process waits for the workers still running: copies give up at
// once when the application quits, but a read can hang on a file system that does not answer.
constexpr int kWorkerGraceMilliseconds = 3000;

// SIGTERM and SIGINT close the window like the user would, so settings are flushed
// on the normal way out. The handler only writes a byte; the event loop does the rest.
int gSignalPipe[2] = {-1, -1};

void onTerminationSignal(int) {
    const char byte = 1;
    [[maybe_unused]] auto written = ::write(gSignalPipe[1], &byte, 1);
}

void closeWindowsOnTerminationSignals(QApplication& application) {
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, gSignalPipe) != 0) return;
    auto* notifier = new QSocketNotifier(gSignalPipe[0], QSocketNotifier::Read, &application);
    QObject::connect(notifier, &QSocketNotifier::activated, &application, [] {
        char byte;
        [[maybe_unused]] auto got = ::read(gSignalPipe[0], &byte, 1);
        QApplication::closeAllWindows();
        QApplication::quit();  // also ends a program whose window was never shown
    });
    struct sigaction action {};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}

}  // namespace

int main(int argc, char* argv[]) {
    // Before the application: --help and --version answer without a display.
    const QString program = QFileInfo(QString::fromLocal8Bit(argc > 0 ? argv[0] : "tessa-player")).fileName();
    QStringList arguments;
    for (int i = 1; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
    const host::CommandLine commandLine = host::parseCommandLine(arguments);
    switch (commandLine.action) {
        case host::CommandLine::Action::help:
            std::fputs(host::helpText(program).toLocal8Bit().constData(), stdout);
            return 0;
        case host::CommandLine::Action::version:
            std::fputs(host::versionText(program).toLocal8Bit().constData(), stdout);
            return 0;
        case host::CommandLine::Action::usageError:
            std::fputs(host::usageText(program, commandLine.unknown).toLocal8Bit().constData(), stderr);
            return 2;
        case host::CommandLine::Action::run:
            break;
    }

    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("TessaPlayer"));
    QGuiApplication::setDesktopFileName(QStringLiteral(TESSA_APP_ID));
    std::setlocale(LC_NUMERIC, "C");  // libmpv needs the C number format
    // One player per user: a later start hands its file to the running one and ends.
    host::SingleInstance instance(host::SingleInstance::defaultFolder());
    QString claimError;
    std::optional<QString> file;
    if (commandLine.file) file = QFileInfo(*commandLine.file).absoluteFilePath();
    switch (instance.claim(file, &claimError)) {
        case host::SingleInstance::Role::handedOff:
            return 0;
        case host::SingleInstance::Role::unguarded:
            // Said once, on the console with the other diagnostics.
            std::fprintf(stdout, "%s: playing without the one-player guard: %s\n", qPrintable(program),
                         qPrintable(claimError));
            std::fflush(stdout);
            break;
        case host::SingleInstance::Role::player:
            if (!claimError.isEmpty()) std::fprintf(stderr, "%s: %s\n", qPrintable(program), qPrintable(claimError));
            break;
    }

    QObject::connect(&instance, &host::SingleInstance::unreachable, [&program](const QString& why) {
        std::fprintf(stdout, "%s: later starts cannot reach this player for now: %s\n", qPrintable(program),
                     qPrintable(why));
        std::fflush(stdout);
    });

    host::AppDelegate delegate(&application);
    closeWindowsOnTerminationSignals(application);

    host::MainWindow window(host::MainWindow::kInitialFrame, Qt::Window);
    // A later start's file is imported as a drop would be; the window comes to the front.
    QObject::connect(&instance, &host::SingleInstance::handedOver, &window, [&window](const QString& handed) {
        if (window.isMinimized()) window.showNormal();
        window.raise();
        window.activateWindow();
        if (!handed.isEmpty()) host::OutsideFilesPlugin::deliver(handed);
    });
    try {
        window.awakeFromNib();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "TessaHost: %s\n", error.what());
        return 1;
    }
    // The file on this start's own command line reaches App the way a later start's does.
    if (file) host::OutsideFilesPlugin::deliver(*file);
    const int code = application.exec();
    // The settings were written when the application quit. A worker that still does not end
    // must not keep the process alive once the window is closed.
    if (!QThreadPool::globalInstance()->waitForDone(kWorkerGraceMilliseconds)) {
        std::fflush(stdout);
        std::_Exit(code);
    }
    return code;
}
