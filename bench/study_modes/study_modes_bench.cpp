// The study modes on the real page and engine: the stop at every cue and slow plays. Each frame
// of the video carries its number in a band of white boxes, so the frame painted can be read.
// Usage: study_modes_bench stops|slow FILE FPS
#include <QApplication>
#include <clocale>
#include <cstdio>

#include "page_rig.h"
#include "study_modes.h"

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    if (argc < 4) return 2;
    const QByteArray mode = argv[1];
    const QString path = QString::fromLocal8Bit(argv[2]);
    const double fps = QByteArray(argv[3]).toDouble();
    study_modes::now();  // the clock starts here

    int status = 2;
    {
        study_modes::PageRig rig;
        if (!rig.open(path)) {
            std::fprintf(stderr, "the video did not open\n");
            return 1;
        }
        if (mode == "stops")
            status = study_modes::stopAtEveryCue(rig, fps);
        else if (mode == "slow")
            status = study_modes::slowPlays(rig, fps);
    }
    std::fflush(stdout);
    return status;
}
