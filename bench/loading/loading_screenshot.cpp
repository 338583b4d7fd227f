// Draws the loading overlay, fully shown, over the player page and writes the window to a PNG.
// Run: build/bin/loading_screenshot out.png   (any platform; under Xvfb the window is on screen
// too, for `import -window root`).
#include <tessa/engine/frame_scheduler.h>

#include <QApplication>
#include <QEventLoop>
#include <QTimer>
#include <cstdio>

#include "main.h"
#include "zel_loading/src/easy_loading.h"
#include "zel_loading/src/widgets/container.h"

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("loading.png");
    const int holdMs = argc > 2 ? atoi(argv[2]) : 0;

    QWidget window;
    window.resize(600, 800);
    window.setWindowTitle(QStringLiteral("loading overlay"));
    QWidget* root = app::MyApp().build();
    root->setParent(&window);
    root->setGeometry(window.rect());
    tessa::FrameScheduler::instance().attach(&window);
    window.show();

    auto wait = [](int ms) {
        QEventLoop loop;
        QTimer::singleShot(ms, &loop, &QEventLoop::quit);
        loop.exec();
    };
    wait(300);
    app::EasyLoading::show();
    wait(600);
    const bool ok = window.grab().save(out);
    std::printf("%s %s\n", ok ? "wrote" : "could not write", qPrintable(out));
    if (holdMs > 0) wait(holdMs);
    return ok ? 0 : 1;
}
