#include "engine_figures.h"

#include <QMutex>
#include <map>

namespace host::mpv {

namespace {

struct Board {
    QMutex mutex;
    std::map<qint64, std::weak_ptr<Figures>> figures;  // by texture id
};

Board& board() {
    static Board instance;
    return instance;
}

}  // namespace

void Figures::post(qint64 textureId, const std::shared_ptr<Figures>& figures) {
    Board& b = board();
    QMutexLocker lock(&b.mutex);
    // Those of instances that are gone with all their cores go now: the board stays as small as
    // the instances alive.
    std::erase_if(b.figures, [](const auto& entry) { return entry.second.expired(); });
    b.figures[textureId] = figures;
}

VideoEngineFigures Figures::read(qint64 textureId) {
    std::shared_ptr<Figures> figures;
    {
        Board& b = board();
        QMutexLocker lock(&b.mutex);
        if (const auto found = b.figures.find(textureId); found != b.figures.end()) figures = found->second.lock();
    }
    VideoEngineFigures result;
    if (!figures) return result;
    result.liveCores = figures->liveCores;
    result.heardCores = figures->heardCores;
    result.readyStandbys = figures->readyStandbys;
    result.swaps = figures->swaps;
    result.activeSpeed = figures->activeSpeed;
    result.standbySpeed = figures->standbySpeed;
    result.activeAvsync = figures->activeAvsync;
    result.audioAtPause = figures->audioAtPause;
    return result;
}

}  // namespace host::mpv
