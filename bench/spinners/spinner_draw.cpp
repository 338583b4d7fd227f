// Drawing cost per frame of each spinner at size 40: 1,000 frames spread over one cycle, each
// drawn offscreen into a fresh transparent 40-high image through QWidget::render (the same paint
// path a repaint takes). Prints the median and the 95th percentile per spinner; goal: median
// under 0.2 ms.

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

#include "spinner_catalogue.h"

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    constexpr int kFrames = 1000;
    constexpr double kGoalMs = 0.2;

    std::printf("%-18s %-26s %10s %10s  %s\n", "member", "class", "median ms", "p95 ms", "goal");
    int overGoal = 0;
    for (const auto& entry : spinners_test::spinnerCatalogue()) {
        std::unique_ptr<app::SpinKitWidget> spinner(entry.make(Qt::white, 40.0));
        spinner->resize(spinner->sizeHint());
        QImage image(spinner->size(), QImage::Format_ARGB32_Premultiplied);
        std::vector<double> ms;
        ms.reserve(kFrames);
        for (int frame = 0; frame < kFrames + 20; ++frame) {
            spinners_test::setMoment(*spinner, entry, double(frame % kFrames) / kFrames);
            image.fill(Qt::transparent);
            const auto start = std::chrono::steady_clock::now();
            {
                QPainter painter(&image);
                spinner->render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
            }
            const auto end = std::chrono::steady_clock::now();
            // The first frames warm caches; they are not counted.
            if (frame >= 20) ms.push_back(std::chrono::duration<double, std::milli>(end - start).count());
        }
        std::sort(ms.begin(), ms.end());
        const double median = ms[ms.size() / 2];
        const double p95 = ms[ms.size() * 95 / 100];
        if (median >= kGoalMs) ++overGoal;
        std::printf("%-18s %-26s %10.4f %10.4f  %s\n", entry.member, entry.className, median, p95,
                    median < kGoalMs ? "ok" : "OVER");
    }
    std::printf("%d of %zu spinners over the %.1f ms goal\n", overGoal, spinners_test::spinnerCatalogue().size(),
                kGoalMs);
    return 0;
}
