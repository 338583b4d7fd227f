#include "main.h"

#include <tessa/engine/engine.h>
#include <tessa/engine/unawaited.h>
#include <toolkit/display_settings.h>
#include <toolkit/navigator.h>

#include <QCoreApplication>
#include <QLocale>
#include <cstdio>

#include "platform/system_chrome.h"
#include "widget/video_player_page.h"
#include "zel_loading/src/custom/dialog_manager.h"

namespace app {

WindowOptions startWindowOptions() {
    WindowOptions options;
    options.size = QSize(600, 800);
    options.center = true;
    options.minimumSize = QSize(300, 400);
    options.maximumSize = QSize(600, 800);
    options.backgroundColor = QColor(0, 0, 0, 0);
    options.skipTaskbar = false;
    options.titleBarStyle = TitleBarStyle::hidden;
    options.windowButtonVisibility = true;
    return options;
}

namespace {
QCoro::Task<> onReady() {
    co_await WindowManager::show();
    co_await WindowManager::focus();
}

}  // namespace

QCoro::Task<> prepareWindow() {
    std::exception_ptr failure;
    try {
        co_await WindowManager::waitUntilReadyToShow(startWindowOptions(), onReady);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure) co_return;
    // A failed preparation must not leave a process without a window: report it as
    // before, then show the window as it is; when even that fails, end with a message.
    tessa::reportUnhandledError(failure);
    try {
        co_await onReady();
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    const QByteArray line = "The window cannot be shown (" + tessa::describeError(failure).toUtf8() + "); quitting.\n";
    std::fwrite(line.constData(), 1, std::size_t(line.size()), stderr);
    std::fflush(stderr);
    QCoreApplication::exit(1);
}

QCoro::Task<> main() {
    // A transparent status bar (no effect on a desktop window).
    SystemChrome::setSystemUIOverlayStyle(SystemUiOverlayStyle{QColor(0, 0, 0, 0)});
    // The channels work from here on: the binding is the engine itself. Window control is ready
    // before the window preparation asks anything of it.
    co_await WindowManager::ensureInitialized();
    // The root view does not wait for the window preparation.
    tessa::unawaited(prepareWindow());
    tessa::runApp(MyApp().build());
}

QWidget* MyApp::build() const {
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    // The content: a navigator holding the page and every route pushed above it.
    return builder(new toolkit::Navigator(new VideoPlayerPage()));
}

QWidget* MyApp::builder(QWidget* content) {
    QWidget* root = DialogManager::initLoading(content);
    toolkit::DisplaySettings settings = toolkit::DisplaySettings::of(root);
    settings.textScaling = false;
    settings.applyTo(root);
    return root;
}

}  // namespace app

// The engine calls this once, after it has loaded the library.
extern "C" Q_DECL_EXPORT void tessa_app_main() {
    tessa::unawaited(app::main());
}
