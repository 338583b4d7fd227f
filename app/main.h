#pragma once

#include <qcoro/qcorotask.h>

#include <QWidget>

#include "platform/window_manager.h"

namespace app {

// App's entry: fixes the window's options and runs the root view.
QCoro::Task<> main();

// The window options of the start-up.
WindowOptions startWindowOptions();

// The window preparation main starts and leaves to run: the options, then show and focus.
// When a step fails, the failure is reported and the window is shown all the same; when
// showing fails too, the application quits with exit code 1 and a message.
QCoro::Task<> prepareWindow();

// The root view: the application shell with its one screen, the player page.
class MyApp {
public:
    MyApp() = default;
    // The shell: the home screen under the content wrapper.
    QWidget* build() const;
    // The content wrapper: text scaling off, then the loading overlay's root.
    static QWidget* builder(QWidget* content);
};

}  // namespace app
