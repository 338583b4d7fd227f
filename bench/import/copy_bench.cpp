// Copying a large video into the documents directory: the file system's copy against `cp` on the
// same files, side by side in one run, and the longest gap between ticks of a 1 ms timer on the
// UI thread while the copy runs (the UI thread must never stall).
// Run: bench/import/run <binary folder> [size in MiB, default 1024]
#include <qcoro/qcorotask.h>
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "platform/file_system.h"

namespace {

struct CopyRun {
    double seconds = 0;
    double longestGapMs = 0;
    bool ok = false;
};

QCoro::Task<> copyTask(QString source, QString target, bool* done, bool* ok) {
    try {
        co_await app::FileSystem::instance().copy(source, target);
        *ok = true;
    } catch (...) {
        *ok = false;
    }
    *done = true;
}

// The longest gap between 1 ms timer ticks over `ms` with nothing else to do: what the machine's
// scheduler alone costs, to read the gaps during the copies against.
double idleGapMs(int ms) {
    double longest = 0;
    QElapsedTimer lastTick, clock;
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    ticker.setInterval(1);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        longest = std::max(longest, lastTick.nsecsElapsed() / 1e6);
        lastTick.restart();
    });
    clock.start();
    lastTick.start();
    ticker.start();
    while (clock.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    return longest;
}

CopyRun copyWithFileSystem(const QString& source, const QString& target) {
    CopyRun run;
    bool done = false;
    QElapsedTimer lastTick;
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    ticker.setInterval(1);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        run.longestGapMs = std::max(run.longestGapMs, lastTick.nsecsElapsed() / 1e6);
        lastTick.restart();
    });
    QElapsedTimer clock;
    clock.start();
    lastTick.start();
    ticker.start();
    copyTask(source, target, &done, &run.ok);
    // Waits on events: the copy's completion arrives as one.
    while (!done) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    run.seconds = clock.nsecsElapsed() / 1e9;
    ticker.stop();
    return run;
}

// cp alone leaves the copy in the page cache; our copy flushes its file to the disk before it
// renames it, so cp followed by a sync of the copy is the like-for-like figure.
double copyWithCp(const QString& source, const QString& target, bool sync) {
    QElapsedTimer clock;
    clock.start();
    const QString script =
        sync ? QStringLiteral("cp -- \"$0\" \"$1\" && sync -- \"$1\"") : QStringLiteral("cp -- \"$0\" \"$1\"");
    QProcess::execute(QStringLiteral("sh"), {QStringLiteral("-c"), script, source, target});
    return clock.nsecsElapsed() / 1e9;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    const qint64 mib = argc > 1 ? QByteArray(argv[1]).toLongLong() : 1024;
    QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/tessa-copy-bench-XXXXXX"));
    const QString source = dir.filePath(QStringLiteral("source.MP4"));
    {
        QFile file(source);
        if (!file.open(QIODevice::WriteOnly)) return 1;
        QByteArray block(1 << 20, '\0');
        for (int i = 0; i < block.size(); ++i) block[i] = char((i * 2654435761u) >> 24);
        for (qint64 i = 0; i < mib; ++i) file.write(block);
        file.flush();
        ::fsync(file.handle());
    }
    std::printf("copy of a %lld MiB file (3 rounds each, alternating; median):\n", mib);
    std::vector<double> ours, cp, cpSync, gaps;
    for (int round = 0; round < 3; ++round) {
        const double cpSeconds = copyWithCp(source, dir.filePath(QStringLiteral("cp.MP4")), false);
        cp.push_back(cpSeconds);
        QFile::remove(dir.filePath(QStringLiteral("cp.MP4")));
        const double cpSyncSeconds = copyWithCp(source, dir.filePath(QStringLiteral("cp.MP4")), true);
        cpSync.push_back(cpSyncSeconds);
        QFile::remove(dir.filePath(QStringLiteral("cp.MP4")));
        const CopyRun run = copyWithFileSystem(source, dir.filePath(QStringLiteral("ours.MP4")));
        if (!run.ok) {
            std::printf("  copy failed\n");
            return 1;
        }
        ours.push_back(run.seconds);
        gaps.push_back(run.longestGapMs);
        QFile::remove(dir.filePath(QStringLiteral("ours.MP4")));
        std::printf(
            "  round %d: cp %.3f s, cp+sync %.3f s, FileSystem::copy %.3f s, longest UI timer gap "
            "%.2f ms\n",
            round + 1, cpSeconds, cpSyncSeconds, run.seconds, run.longestGapMs);
    }
    std::printf("  median: cp %.3f s, cp+sync %.3f s, FileSystem::copy %.3f s (%.2fx cp, %.2fx cp+sync)\n", median(cp),
                median(cpSync), median(ours), median(ours) / median(cp), median(ours) / median(cpSync));
    std::printf("  the same timer with no copy running, as long as one copy: longest gap %.2f ms\n",
                idleGapMs(int(median(ours) * 1000)));
    std::printf("  longest gap between 1 ms UI timer ticks during the copies: %.2f ms\n",
                *std::max_element(gaps.begin(), gaps.end()));
    return 0;
}
