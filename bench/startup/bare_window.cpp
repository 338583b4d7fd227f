// Shows an empty 600×800 window and says so on standard error, like TessaHost's trace does.
#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <cstdio>

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    QWidget window;
    window.resize(600, 800);
    QTimer::singleShot(0, &window, [&window] {
        window.show();
        std::fprintf(stderr, "shown\n");
        std::fflush(stderr);
    });
    return application.exec();
}
