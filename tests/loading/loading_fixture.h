/*
 * Puts the loading root, a navigator and a counting page into a real shown window, and gives tests
 * the means to drive and observe them. The loading overlay and the frame scheduler are shared by
 * the whole process, so each test has to leave them idle and detached for the next. State is read
 * straight from the overlay's fields, while input enters at the window, where Qt picks the
 * receiver and the page's counters show what got through.
 */
#pragma once

#include <gtest/gtest.h>
#include <tessa/engine/frame_scheduler.h>

#include <QElapsedTimer>
#include <QMouseEvent>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>
#include <QWidget>
#include <QWindow>
#include <vector>

#include "support/event_loop.h"
#include "toolkit/navigator.h"
#include "toolkit/overlay.h"
#include "zel_loading/src/custom/dialog_manager.h"
#include "zel_loading/src/easy_loading.h"
#include "zel_loading/src/widgets/container.h"
#include "zel_loading/src/widgets/loading.h"
#include "zel_loading/src/widgets/overlay_entry.h"

namespace loading_test {

// A page that counts what reaches it.
class ProbePage : public QWidget {
public:
    int presses = 0;
    int releases = 0;
    int wheels = 0;
    int paints = 0;

protected:
    // The base handler is not called, so the event stays accepted and does not travel on to a
    // parent.
    void mousePressEvent(QMouseEvent*) override { ++presses; }
    void mouseReleaseEvent(QMouseEvent*) override { ++releases; }
    void wheelEvent(QWheelEvent*) override { ++wheels; }
    void paintEvent(QPaintEvent*) override { ++paints; }
};

// A shown window holding the root as the application builds it: the loading root around a
// navigator around the page. Records the statuses the listeners are told.
class LoadingFixture : public ::testing::Test {
protected:
    QTemporaryDir home;
    QWidget window;
    // These raw pointers own nothing. The root becomes a child of the window, which deletes it at
    // the end unless a test has done so before.
    ProbePage* page = nullptr;
    toolkit::Navigator* navigator = nullptr;
    app::EasyLoadingRoot* root = nullptr;
    std::vector<app::EasyLoadingStatus> statuses;

    void SetUp() override {
        qputenv("XDG_DATA_HOME", home.filePath("data").toUtf8());
        qputenv("XDG_CONFIG_HOME", home.filePath("config").toUtf8());
        // Drops callbacks left from before, ahead of building the new root.
        app::EasyLoading::removeAllCallbacks();
        window.resize(600, 800);
        page = new ProbePage();
        navigator = new toolkit::Navigator(page);
        root = static_cast<app::EasyLoadingRoot*>(app::DialogManager::initLoading(navigator));
        root->setParent(&window);
        root->setGeometry(window.rect());
        tessa::FrameScheduler::instance().attach(&window);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        testing_support::drainEvents();
        // Subscribed last, after the window is exposed and the events are drained, so the list
        // holds what the test itself causes. The callback captures this and must be removed before
        // the fixture goes.
        app::EasyLoading::addStatusCallback([this](app::EasyLoadingStatus s) { statuses.push_back(s); });
    }

    void TearDown() override {
        // The order matters: first the callbacks, so the clean-up is not recorded, then the
        // dismissal, then the wait, as the mask leaves with a later frame. The scheduler is
        // detached last because those frames need it.
        app::EasyLoading::removeAllCallbacks();
        app::EasyLoading::dismiss(false);
        testing_support::runUntil([&] { return idle(); }, 1000);
        tessa::FrameScheduler::instance().attach(nullptr);
    }

    static app::EasyLoading& loading() { return app::EasyLoading::instance(); }

    static app::EasyLoadingContainerState* liveState() {
        // Also nullptr while a show is pending: the key may exist before its state is built.
        return loading()._key ? loading()._key->currentState() : nullptr;
    }
    static double opacity() {
        auto* state = liveState();
        // -1.0 lies outside the 0 to 1 range, so a test for an opacity above zero fails while
        // nothing is built.
        return state ? state->animationController()->value() : -1.0;
    }
    // The loading layer's content (nullptr: the empty placeholder).
    QWidget* loadingLayer() const { return loading()._overlayEntry ? loading()._overlayEntry->widget() : nullptr; }

    // The container is cleared at once, but the layer can stay for another frame, so the fields
    // are checked together.
    bool idle() const { return !loading()._container && !loading()._key && !loadingLayer(); }

    // Whether every route has come in: its entrance transition has run to its end.
    bool routesIn() const {
        for (toolkit::Route* route : navigator->routes()) {
            const auto* transition =
                route->findChild<toolkit::AnimationController*>(QString(), Qt::FindDirectChildrenOnly);
            // A route without a transition counts as not yet in. With no routes open the loop is
            // skipped and the answer is true.
            if (!transition || transition->value() != 1.0 || transition->isAnimating()) return false;
        }
        return true;
    }

    bool shown() const { return liveState() && opacity() == 1.0 && !liveState()->animationController()->isAnimating(); }

    void showAndWait() {
        app::EasyLoading::show();
        // A failed ASSERT leaves this helper, not the calling test.
        ASSERT_TRUE(testing_support::runUntil([&] { return shown(); }, 3000));
    }

    // Real input through the window, hit-tested like a user's.
    void click(QPoint windowPos) {
        QTest::mousePress(window.windowHandle(), Qt::LeftButton, Qt::NoModifier, windowPos);
        QTest::mouseRelease(window.windowHandle(), Qt::LeftButton, Qt::NoModifier, windowPos);
        QCoreApplication::processEvents();
    }
    void wheel(QPoint windowPos) {
        // An angle delta of -120 is one wheel notch downwards.
        QWheelEvent event(QPointF(windowPos), window.mapToGlobal(QPointF(windowPos)), QPoint(), QPoint(0, -120),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(window.windowHandle(), &event);
        QCoreApplication::processEvents();
    }
    void drag(QPoint from, QPoint to) {
        QTest::mousePress(window.windowHandle(), Qt::LeftButton, Qt::NoModifier, from);
        // Two moves, the first half way, so the receiver sees a path and not a single jump.
        QTest::mouseMove(window.windowHandle(), (from + to) / 2);
        QTest::mouseMove(window.windowHandle(), to);
        QTest::mouseRelease(window.windowHandle(), Qt::LeftButton, Qt::NoModifier, to);
        QCoreApplication::processEvents();
    }
};

}  // namespace loading_test
