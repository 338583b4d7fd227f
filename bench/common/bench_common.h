#pragma once

// What the benchmark programs measure, the same way in each.
#include <sys/resource.h>
#include <time.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <random>
#include <vector>

#include "support/frame_number.h"

namespace bench {

inline double processCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// CPU time of the calling thread (call it on the UI thread).
inline double threadCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec + t.tv_nsec / 1e9;
}

inline long peakRssKb() {
    QFile status(QStringLiteral("/proc/self/status"));
    status.open(QIODevice::ReadOnly);
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:")) return line.mid(6).trimmed().split(' ').first().toLong();
    return -1;
}

// Handles events until done() holds or the time is up. The thread sleeps between events:
// processEvents() only waits when given no time limit, so the deadline is a timer event.
inline bool waitUntil(const std::function<bool()>& done, int timeoutMs) {
    QTimer deadline;
    deadline.setSingleShot(true);
    deadline.start(timeoutMs);
    while (!done() && deadline.isActive()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    return done();
}

// Handles events while `ms` pass: for spans that are themselves measured (playback, idling) or
// that pace a measurement the same way for both players. Anything else waits with waitUntil().
inline void waitFor(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// The 50 seek targets, the same in both programs: uniform over [0, duration − 1 s).
inline std::vector<double> seekTargets(double durationSeconds, int count = 50) {
    std::mt19937 random(42);
    std::uniform_real_distribution<double> pick(0.0, durationSeconds - 1.0);
    std::vector<double> targets;
    for (int i = 0; i < count; ++i) targets.push_back(pick(random));
    return targets;
}

inline void printSamples(const char* what, std::vector<double> ms) {
    std::sort(ms.begin(), ms.end());
    const double median = ms.empty() ? 0 : ms[ms.size() / 2];
    std::printf("%s median_ms=%.2f min_ms=%.2f max_ms=%.2f n=%zu\n", what, median, ms.empty() ? 0 : ms.front(),
                ms.empty() ? 0 : ms.back(), ms.size());
}

// The display size of a 16:9 video in the 600-wide video area.
constexpr int kWidth = 600;
constexpr int kHeight = 338;
constexpr int kOpens = 20;
constexpr int kPlaySeconds = 20;
constexpr int kIdleSeconds = 5;
// The first open comes this long after the window is shown: less than anyone needs to pick a file.
constexpr int kTimeToPickAFileMs = 1000;

// The band of frame numbers in the benchmarks' 1080p videos (drawn by bench/common/frame_number_band.py).
inline const testing_support::FrameNumberBand kFrameNumberBand{12, QSize(1920, 1080), 160, 180};

}  // namespace bench
