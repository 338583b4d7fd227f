// Figures for the loading overlay: while it is fully shown, what each spinner tick repaints (the
// page below must not repaint); and resident memory before and after 1,000 show/dismiss cycles.
// Run: QT_QPA_PLATFORM=offscreen build/bin/loading_bench
#include <tessa/engine/frame_scheduler.h>
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QLabel>
#include <QPaintEvent>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>
#include <cstdio>
#include <map>

#include "toolkit/backdrop.h"
#include "toolkit/navigator.h"
#include "zel_loading/src/custom/dialog_manager.h"
#include "zel_loading/src/easy_loading.h"
#include "zel_loading/src/widgets/container.h"
#include "zel_loading/src/widgets/indicator.h"
#include "zel_loading/src/widgets/overlay_entry.h"

namespace {

using app::EasyLoading;

void processFor(int ms) {
    // Sleeps in a nested event loop, handling events as they come, until the time is up.
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

bool runUntil(const std::function<bool()>& done, int timeoutMs = 5000) {
    if (done()) return true;
    // Sleeps in a nested event loop; a light tick looks at the condition every few milliseconds.
    QEventLoop loop;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, &loop, [&] {
        if (done()) loop.quit();
    });
    tick.start(5);
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    loop.exec();
    return done();
}

app::EasyLoadingContainerState* liveState() {
    auto& loading = EasyLoading::instance();
    return loading._key ? loading._key->currentState() : nullptr;
}

bool idle() {
    auto& loading = EasyLoading::instance();
    return !loading._container && !(loading._overlayEntry && loading._overlayEntry->widget());
}

long rssKiB() {
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly)) return -1;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toLong() * (sysconf(_SC_PAGESIZE) / 1024) : -1;
}

// A page like the player's: a dark area, a list of text rows and four buttons.
class Page : public QWidget {
public:
    Page() {
        auto* column = new QVBoxLayout(this);
        for (int i = 1; i <= 12; ++i) {
            auto* row = new QLabel(
                QStringLiteral("#%1  0:00:%2 字幕 subtitle line").arg(i).arg(i * 3, 2, 10, QChar('0')), this);
            column->addWidget(row);
        }
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), QColor(0x30, 0x30, 0x30));
        painter.fillRect(QRect(0, 0, width(), width() * 9 / 16), Qt::black);
    }
};

// Counts paint events per widget, and the painted area.
class PaintCounter : public QObject {
public:
    std::map<const QWidget*, int> paints;
    std::map<const QWidget*, QRect> area;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && watched->isWidgetType()) {
            auto* widget = static_cast<QWidget*>(watched);
            ++paints[widget];
            area[widget] |= static_cast<QPaintEvent*>(event)->rect();
        }
        return false;
    }
};

int countUnder(const PaintCounter& counter, const QWidget* ancestor) {
    int total = 0;
    for (const auto& [widget, count] : counter.paints)
        if (widget == ancestor || ancestor->isAncestorOf(widget)) total += count;
    return total;
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);

    QWidget window;
    window.resize(600, 800);
    auto* page = new Page();
    QWidget* root = app::DialogManager::initLoading(new toolkit::Navigator(page));
    root->setParent(&window);
    root->setGeometry(window.rect());
    tessa::FrameScheduler::instance().attach(&window);
    window.show();
    processFor(200);

    // Repaints per tick while fully shown.
    EasyLoading::show();
    if (!runUntil([] { return liveState() && liveState()->animationController()->value() == 1.0; })) {
        std::printf("the overlay never appeared\n");
        return 1;
    }
    processFor(300);  // settled: the spinner has its backdrop
    auto* holder = qobject_cast<app::LoadingIndicatorState*>(liveState()->indicatorHolder());
    QWidget* spinner = holder->spinner();
    std::printf("spinner has its backdrop: %s\n", toolkit::hasBackdrop(spinner) ? "yes" : "no");
    PaintCounter counter;
    application.installEventFilter(&counter);
    const int seconds = 2;
    processFor(seconds * 1000);
    application.removeEventFilter(&counter);

    const int spinnerPaints = counter.paints[spinner];
    const int pagePaints = countUnder(counter, page);
    int otherPaints = 0;
    for (const auto& [widget, count] : counter.paints)
        if (widget != spinner && !(widget == page || page->isAncestorOf(widget))) otherPaints += count;
    std::printf(
        "fully shown, %d s: spinner repaints %d (%.1f per s), area %dx%d; page repaints %d; "
        "other widgets' repaints %d\n",
        seconds, spinnerPaints, spinnerPaints / double(seconds), counter.area[spinner].width(),
        counter.area[spinner].height(), pagePaints, otherPaints);
    for (const auto& [widget, count] : counter.paints)
        if (widget != spinner)
            std::printf("  also repainted: %s %d area %d,%d %dx%d\n", widget->metaObject()->className(), count,
                        counter.area[widget].x(), counter.area[widget].y(), counter.area[widget].width(),
                        counter.area[widget].height());

    EasyLoading::dismiss();
    runUntil(idle);
    processFor(100);

    // Memory over 1,000 show/dismiss cycles: each builds the overlay (mask, box, spinner and
    // their drivers) and removes it again.
    auto cycle = [](bool animated) {
        EasyLoading::show();
        runUntil([] { return liveState() != nullptr; });
        if (animated) runUntil([] { return liveState() && liveState()->animationController()->value() == 1.0; });
        EasyLoading::dismiss(animated);
        EasyLoading::dismiss(animated);
        runUntil(idle);
    };
    for (int i = 0; i < 50; ++i) cycle(false);  // warm-up: caches, fonts, allocator pools
    processFor(100);
    const long before = rssKiB();
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < 1000; ++i) cycle(false);
    for (int i = 0; i < 10; ++i) cycle(true);
    processFor(100);
    const long after = rssKiB();
    std::printf(
        "1,000 show/dismiss cycles (+10 with fades) in %.1f s: RSS before %ld KiB, after %ld KiB, "
        "change %+ld KiB; containers left %lld\n",
        timer.elapsed() / 1000.0, before, after, after - before,
        (long long)root->findChildren<app::EasyLoadingContainerState*>().size());
    return 0;
}
