// The floor: libmpv alone (bench::FloorPlayer), measured the same way as the engine in
// engine_player.cpp.
// Usage: video_bench_floor open|seek|play FILE [DURATION_SECONDS]
#include "floor_player.h"

#include <QApplication>
#include <QElapsedTimer>
#include <clocale>
#include <cstdio>

#include "bench_common.h"

namespace {

double elapsedMs(const QElapsedTimer& t) {
    return t.nsecsElapsed() / 1e6;
}

}  // namespace

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    // Set after QApplication, which may change the locale, and before the player is built on
    // libmpv.
    std::setlocale(LC_NUMERIC, "C");
    if (argc < 3) return 2;
    const QByteArray mode = argv[1];
    const QByteArray path = argv[2];
    bench::FloorPlayer player;
    player.show();

    if (mode == "open") {
        std::vector<double> samples;
        bench::waitFor(bench::kTimeToPickAFileMs);
        for (int i = 0; i < bench::kOpens; ++i) {
            // Closing comes before the clock starts, so releasing the previous file isn't part of
            // the sample. It also runs on the first round, when nothing has been opened yet.
            player.closeFile();
            QElapsedTimer t;
            t.start();
            // Armed before open(), so that a quick first frame can't be missed.
            player.arm();
            player.open(path, false);
            bench::waitUntil([&] { return player.painted(); }, 10000);
            samples.push_back(elapsedMs(t));
        }
        std::printf("floor first_open_to_first_frame ms=%.2f\n", samples.front());
        // Leaves out the first open, printed on its own above: 5 opens would give 4 samples here.
        bench::printSamples("floor open_to_first_frame", {samples.begin() + 1, samples.end()});
    } else if (mode == "seek") {
        player.arm();
        player.open(path, true);
        bench::waitUntil([&] { return player.painted(); }, 10000);
        const double duration = QByteArray(argc > 3 ? argv[3] : "20").toDouble();
        std::vector<double> samples;
        for (double target : bench::seekTargets(duration)) {
            QElapsedTimer t;
            t.start();
            player.arm();
            player.seek(target);
            // Matches the engine's seek, whose reply also waits for playback to restart at the
            // target; a paint alone doesn't end the sample.
            bench::waitUntil([&] { return player.restarted() && player.painted(); }, 10000);
            samples.push_back(elapsedMs(t));
        }
        bench::printSamples("floor exact_seek_to_frame", samples);
    } else if (mode == "play") {
        player.arm();
        player.open(path, false);
        bench::waitUntil([&] { return player.painted(); }, 10000);
        // Starting values for the differences below, taken once the first frame is on screen.
        const double cpu0 = bench::processCpuSeconds(), ui0 = bench::threadCpuSeconds();
        const int paints0 = player.paints;
        bench::waitFor(bench::kPlaySeconds * 1000);
        const double cpu = bench::processCpuSeconds() - cpu0, ui = bench::threadCpuSeconds() - ui0;
        const int paints = player.paints - paints0;
        // Same formulas as the engine's line, so the two compare directly: 0.6 s of UI time over
        // 240 paints is 2.50 ms per frame.
        std::printf(
            "floor play cpu_s=%.2f ui_thread_cpu_s=%.2f frames_painted=%d ui_ms_per_frame=%.2f peak_rss_mb=%.1f\n", cpu,
            ui, paints, paints ? ui * 1000 / paints : 0.0, bench::peakRssKb() / 1024.0);
        player.setPause(true);
        // The idle reading starts only once the pause is accepted and the wait after it is over,
        // or playback would be counted as idle cost.
        bench::waitUntil([&] { return player.pauseAccepted(); }, 5000);
        bench::waitFor(500);  // the last frame in flight
        const double idle0 = bench::processCpuSeconds();
        bench::waitFor(bench::kIdleSeconds * 1000);
        std::printf("floor paused_idle cpu_ms_per_s=%.2f\n",
                    (bench::processCpuSeconds() - idle0) * 1000 / bench::kIdleSeconds);
    }
    // Reached from each mode, while the player still exists.
    player.closeFile();
    std::fflush(stdout);
    return 0;
}
