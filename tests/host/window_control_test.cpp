// The window preparation of the start-up against the real window control plug-in.
#include <gtest/gtest.h>
#include <tessa/engine/plugin_registry.h>
#include <tessa/engine/unawaited.h>

#include <QApplication>
#include <QMainWindow>
#include <QScreen>

#include "main.h"
#include "platform/window_manager.h"
#include "screen_geometry_plugin.h"
#include "support/event_loop.h"
#include "window_control_plugin.h"

namespace {

// Runs the start-up's window preparation on a plain QMainWindow with the real screen and window
// control plug-ins. prepare() hands showThenFocus to the window manager as its callback; that
// callback shows and focuses the window, then sets gReady, which prepareAndWait polls while
// turning the event loop. The tests then read the resulting state, position and size limits from
// the window itself.
bool gReady = false;
QCoro::Task<> showThenFocus() {
    co_await app::WindowManager::show();
    co_await app::WindowManager::focus();
    gReady = true;
}

QCoro::Task<> prepare() {
    return app::WindowManager::waitUntilReadyToShow(app::startWindowOptions(), showThenFocus);
}

// A main window with the engine's view as content and the two plug-ins the preparation uses.
struct HostWindow {
    QMainWindow window;
    // Declared before the registrars, whose initialisers take this pointer; setCentralWidget later
    // gives the view to the window, which deletes it.
    QWidget* view = new QWidget();
    tessa::PluginRegistrar screen{"ScreenGeometryPlugin", view};
    tessa::PluginRegistrar control{"WindowControlPlugin", view};

    HostWindow() {
        // Neither the size nor the place is the expected one, so the checks for 600x800 and
        // centring pass only if the preparation moved and resized the window.
        window.setGeometry(200, 200, 800, 600);
        window.setCentralWidget(view);
        host::ScreenGeometryPlugin::registerWithRegistrar(&screen);
        host::WindowControlPlugin::registerWithRegistrar(&control);
    }

    void prepareAndWait() {
        // The flag outlives each test, so a true left by an earlier preparation would end the wait
        // at once.
        gReady = false;
        tessa::unawaited(prepare());
        testing_support::runUntil([] { return gReady; });
        ASSERT_TRUE(gReady);
    }
};

class WindowPreparation : public ::testing::TestWithParam<Qt::WindowState> {};

TEST_P(WindowPreparation, OpensNormalAt600x800CentredWhateverStateItStartsIn) {
    HostWindow host;
    host.window.setWindowState(GetParam());
    host.prepareAndWait();

    const QRect visible = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_TRUE(host.window.isVisible());
    EXPECT_FALSE(host.window.isFullScreen());
    EXPECT_FALSE(host.window.isMaximized());
    EXPECT_FALSE(host.window.isMinimized());
    EXPECT_EQ(host.window.geometry().size(), QSize(600, 800));
    const QRect frame = host.window.frameGeometry();
    // Centred in the visible area; a window system may keep a frame taller than the area at its top.
    const int centredY = visible.top() + (visible.height() - frame.height()) / 2;
    EXPECT_EQ(frame.x(), visible.left() + (visible.width() - frame.width()) / 2);
    // For example, an 800 high frame in a 600 high area starting at 0 gives centredY = -100; both
    // -100 and 0 are then accepted.
    EXPECT_TRUE(frame.y() == centredY || frame.y() == std::max(visible.top(), centredY)) << frame.y();
}

INSTANTIATE_TEST_SUITE_P(StartStates, WindowPreparation,
                         ::testing::Values(Qt::WindowNoState, Qt::WindowFullScreen, Qt::WindowMaximized,
                                           Qt::WindowMinimized));

TEST(WindowLimits, NeverLargerThanTheStartSizeNorSmallerThanTheMinimum) {
    HostWindow host;
    host.prepareAndWait();

    host.window.resize(1000, 1200);
    EXPECT_EQ(host.window.size(), QSize(600, 800));
    host.window.resize(100, 100);
    EXPECT_EQ(host.window.size(), QSize(300, 400));
    // A size between the limits is taken unchanged, so the window is resizable and not merely
    // switching between its two limits.
    host.window.resize(450, 500);
    EXPECT_EQ(host.window.size(), QSize(450, 500));
}

}  // namespace
