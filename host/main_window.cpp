#include "main_window.h"

#include <tessa/engine/engine.h>

#include "generated_plugin_registrant.h"

namespace host {

MainWindow::MainWindow(const QRect& contentRect, Qt::WindowFlags styleMask) : QMainWindow(nullptr, styleMask) {
    setGeometry(contentRect);
}

void MainWindow::awakeFromNib() {
    // 1. Creating the view controller starts the engine, which loads App and runs its main.
    _controller = new tessa::EngineViewController(tessa::EngineViewController::defaultAppLibraryPath(), this);
    // 2. The frame as the window was made.
    const QRect windowFrame = geometry();
    // 3. The engine's view becomes the window's content.
    setCentralWidget(_controller->view());
    // 4. Installing the view may have resized the window: put the frame back.
    setGeometry(windowFrame);
    // 5. The plug-ins, before any message of App is handled.
    RegisterGeneratedPlugins(_controller);
}

}  // namespace host
