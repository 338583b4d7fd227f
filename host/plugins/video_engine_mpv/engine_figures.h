#pragma once

#include <QtGlobal>
#include <atomic>
#include <limits>
#include <memory>

#include "video_engine_core.h"

namespace host::mpv {

// What one instance and its cores are doing, for its tests and benchmarks (VideoEngineFigures says
// what each figure means). Shared by the instance, its standbys and each of its cores, so that a
// core still being destroyed after its instance has gone counts until it is gone. Written on the
// engine's thread and on the pool threads that make and destroy cores; read from any thread.
struct Figures {
    static constexpr double kNone = std::numeric_limits<double>::quiet_NaN();

    std::atomic<int> liveCores{0};
    std::atomic<int> heardCores{0};
    std::atomic<int> readyStandbys{0};
    std::atomic<qint64> swaps{0};
    std::atomic<double> activeSpeed{0};
    std::atomic<double> standbySpeed{0};
    std::atomic<double> activeAvsync{kNone};
    std::atomic<double> audioAtPause{kNone};

    // Lets `read` find `figures` by the id of the texture their instance paints into, for as long
    // as anything holds them.
    static void post(qint64 textureId, const std::shared_ptr<Figures>& figures);
    // The figures posted for `textureId`; those of an instance with nothing left (no instance, no
    // core) when none are there any more.
    static VideoEngineFigures read(qint64 textureId);
};

}  // namespace host::mpv
