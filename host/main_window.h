#pragma once

#include <QMainWindow>

namespace tessa {
class EngineViewController;
}

namespace host {

// The single main window. awakeFromNib installs the engine's view and registers the plug-ins.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    // The frame the window has before App sets its own size and position.
    static constexpr QRect kInitialFrame{QPoint(200, 200), QSize(800, 600)};

    MainWindow(const QRect& contentRect, Qt::WindowFlags styleMask);

    // Runs once the window exists. Throws when App cannot be loaded.
    void awakeFromNib();

    tessa::EngineViewController* engineViewController() const { return _controller; }

private:
    tessa::EngineViewController* _controller = nullptr;
};

}  // namespace host
