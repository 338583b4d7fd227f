// The main window's set-up, in-process: App loaded, the view installed, the frame kept.
#include "main_window.h"

#include <gtest/gtest.h>
#include <tessa/engine/engine.h>

#include <QApplication>
#include <QLayout>

#include "app_delegate.h"
#include "support/event_loop.h"

namespace {

TEST(MainWindow, AwakeFromNibKeepsTheFrameAndRegistersThePlugInsInOrder) {
    host::MainWindow window(host::MainWindow::kInitialFrame, Qt::Window);
    window.awakeFromNib();

    // Compared before runUntil turns the event loop, because App's main then gives the window a
    // size of its own.
    EXPECT_EQ(window.geometry(), host::MainWindow::kInitialFrame);
    // An ASSERT, since the lines below dereference the controller, and a null one would crash the
    // program instead of failing this test.
    ASSERT_NE(window.engineViewController(), nullptr);
    EXPECT_EQ(window.centralWidget(), window.engineViewController()->view());
    EXPECT_EQ(
        window.engineViewController()->registeredPluginKeys(),
        (QStringList{"DocumentsDirectoryPlugin", "ScreenGeometryPlugin", "KeyValueStorePlugin", "OutsideFilesPlugin",
                     "SqlitePlugin", "VideoEnginePlugin", "WindowControlPlugin", "SpeechActivityPlugin"}));

    // App's main then prepares and shows the window at its own size.
    EXPECT_TRUE(testing_support::runUntil([&] { return window.isVisible(); }));
    // The window opens at its maximum size, so it can only be shrunk, to half each way at most:
    // 600 to 300 and 800 to 400.
    EXPECT_EQ(window.size(), QSize(600, 800));
    EXPECT_EQ(window.minimumSize(), QSize(300, 400));
    EXPECT_EQ(window.maximumSize(), QSize(600, 800));
    ASSERT_NE(window.engineViewController()->view()->layout(), nullptr);
    EXPECT_EQ(window.engineViewController()->view()->layout()->count(), 1);  // App's root view
}

TEST(AppDelegate, TheProgramEndsWithItsLastWindow) {
    auto* application = qobject_cast<QApplication*>(QCoreApplication::instance());
    // Qt's default is true, so it is switched off first; the last check then passes only if the
    // delegate's constructor or the call below switched it on.
    application->setQuitOnLastWindowClosed(false);
    host::AppDelegate delegate(application);
    EXPECT_TRUE(delegate.applicationShouldTerminateAfterLastWindowClosed(application));
    EXPECT_TRUE(QApplication::quitOnLastWindowClosed());
}

}  // namespace
