// The loading overlay's states and transitions: show, dismiss, their fades and what listeners hear.
#include <QElapsedTimer>

#include "loading_fixture.h"
#include "toolkit/animation_controller.h"

namespace loading_test {
namespace {

using app::EasyLoading;
using app::EasyLoadingStatus;
using S = EasyLoadingStatus;

class StateTable : public LoadingFixture {};

TEST_F(StateTable, ShowFadesInOver200MsAndDismissFadesOut) {
    const auto shownFuture = EasyLoading::show();
    // Pending: stored, not built yet, nothing visible.
    EXPECT_TRUE(loading()._container);
    EXPECT_EQ(liveState(), nullptr);
    EXPECT_EQ(loadingLayer(), nullptr);

    // The next frame builds it, fully transparent; the run starts right after that frame.
    ASSERT_TRUE(testing_support::runUntil([&] { return liveState() != nullptr; }));
    EXPECT_EQ(liveState()->animationController()->duration(), std::chrono::milliseconds(200));
    ASSERT_TRUE(testing_support::runUntil([&] { return liveState()->animationController()->isAnimating(); }));
    QElapsedTimer fade;
    fade.start();
    bool sawPartial = false;
    ASSERT_TRUE(testing_support::runUntil([&] {
        sawPartial = sawPartial || (opacity() > 0.0 && opacity() < 1.0);
        return shown();
    }));
    EXPECT_GE(fade.elapsed(), 180);
    EXPECT_TRUE(sawPartial);
    EXPECT_TRUE(shownFuture.isCompleted());
    EXPECT_EQ(statuses, (std::vector<S>{S::show}));

    // It stays until dismissed: no time-out.
    testing_support::waitThrough(std::chrono::milliseconds(100));
    EXPECT_TRUE(shown());

    const auto goneFuture = EasyLoading::dismiss();
    QElapsedTimer fadeOut;
    fadeOut.start();
    ASSERT_TRUE(testing_support::runUntil([&] { return idle(); }));
    EXPECT_GE(fadeOut.elapsed(), 180);
    EXPECT_TRUE(goneFuture.isCompleted());
    EXPECT_EQ(statuses, (std::vector<S>{S::show, S::dismiss}));
}

// The import paths dismiss twice without waiting; a second dismissal may also come later.
class TwoDismissals : public StateTable, public ::testing::WithParamInterface<int> {};

TEST_P(TwoDismissals, OneFadeOutRestartedFromFullAndDismissReportedOnce) {
    showAndWait();
    EasyLoading::dismiss();
    // The time between the two dismissals is the case.
    testing_support::waitThrough(std::chrono::milliseconds(GetParam()));
    EasyLoading::dismiss();
    // Restarted from full opacity.
    EXPECT_EQ(opacity(), 1.0);
    QElapsedTimer fadeOut;
    fadeOut.start();
    ASSERT_TRUE(testing_support::runUntil([&] { return idle(); }));
    EXPECT_GE(fadeOut.elapsed(), 180);
    // A second report would come with the next frames.
    testing_support::waitThrough(std::chrono::milliseconds(50));
    EXPECT_EQ(statuses, (std::vector<S>{S::show, S::dismiss}));
}

INSTANTIATE_TEST_SUITE_P(Delays, TwoDismissals, ::testing::Values(0, 80));

TEST_F(StateTable, DismissDuringFadeInJumpsToFullReportsShowThenFadesOutFully) {
    EasyLoading::show();
    ASSERT_TRUE(testing_support::runUntil([&] { return opacity() > 0.0 && opacity() < 0.8; }));
    EXPECT_TRUE(statuses.empty());
    EasyLoading::dismiss();
    EXPECT_EQ(statuses, (std::vector<S>{S::show}));
    EXPECT_EQ(opacity(), 1.0);
    QElapsedTimer fadeOut;
    fadeOut.start();
    ASSERT_TRUE(testing_support::runUntil([&] { return idle(); }));
    EXPECT_GE(fadeOut.elapsed(), 180);
    EXPECT_EQ(statuses, (std::vector<S>{S::show, S::dismiss}));
}

TEST_F(StateTable, ShowWhileShownReplacesWithoutFades) {
    showAndWait();
    QPointer<app::EasyLoadingContainerState> old = liveState();
    EasyLoading::show();
    // The old one goes at once, without fade.
    EXPECT_EQ(statuses, (std::vector<S>{S::show, S::dismiss}));
    ASSERT_TRUE(old);
    EXPECT_EQ(old->animationController()->value(), 0.0);
    ASSERT_TRUE(loading()._container);
    EXPECT_FALSE(loading()._container->animation);

    // The new one is built, set to full right after that frame, and never runs a fade.
    ASSERT_TRUE(testing_support::runUntil([&] { return liveState() && liveState() != old; }));
    auto values = std::make_shared<std::vector<double>>();
    liveState()->animationController()->addListener(
        [c = liveState()->animationController(), values] { values->push_back(c->value()); });
    ASSERT_TRUE(testing_support::runUntil([&] { return statuses.size() == 3; }));
    EXPECT_EQ(statuses, (std::vector<S>{S::show, S::dismiss, S::show}));
    EXPECT_EQ(opacity(), 1.0);
    EXPECT_FALSE(liveState()->animationController()->isAnimating());
    for (double v : *values) EXPECT_TRUE(v == 0.0 || v == 1.0) << v;
    EXPECT_FALSE(old);  // left the layer
    EXPECT_EQ(root->overlay()->findChildren<app::EasyLoadingContainerState*>().size(), 1);
}

TEST_F(StateTable, DismissInTheSameEventAsShowIsNeverVisible) {
    const auto shownFuture = EasyLoading::show();
    const auto goneFuture = EasyLoading::dismiss();
    EXPECT_TRUE(goneFuture.isCompleted());
    EXPECT_EQ(statuses, (std::vector<S>{S::dismiss}));
    EXPECT_FALSE(loading()._container);
    // Nothing is built over the next frames either.
    testing_support::waitThrough(std::chrono::milliseconds(150));
    EXPECT_TRUE(idle());
    EXPECT_TRUE(root->overlay()->findChildren<app::EasyLoadingContainerState*>().empty());
    EXPECT_FALSE(shownFuture.isCompleted());
    EXPECT_EQ(statuses, (std::vector<S>{S::dismiss}));
}

TEST_F(StateTable, DismissWithoutAnimationRemovesAtOnce) {
    showAndWait();
    const auto goneFuture = EasyLoading::dismiss(false);
    EXPECT_TRUE(goneFuture.isCompleted());
    EXPECT_EQ(statuses, (std::vector<S>{S::show, S::dismiss}));
    EXPECT_FALSE(loading()._container);
    // Its mask leaves with the next frame.
    ASSERT_TRUE(testing_support::runUntil([&] { return idle(); }, 500));
}

TEST_F(StateTable, DismissWithNothingShownDoesNothing) {
    const auto future = EasyLoading::dismiss();
    EXPECT_TRUE(future.isCompleted());
    EasyLoading::dismiss(false);
    // Nothing is reported or built over the next frames either.
    testing_support::waitThrough(std::chrono::milliseconds(50));
    EXPECT_TRUE(statuses.empty());
    EXPECT_TRUE(idle());
}

TEST_F(StateTable, DismissAfterTheContainerWasDroppedResetsAtOnce) {
    // The live state can go without a reset (its layer torn down): the next dismiss still clears.
    showAndWait();
    delete liveState();
    ASSERT_TRUE(loading()._key);
    EXPECT_TRUE(EasyLoading::dismiss().isCompleted());
    EXPECT_FALSE(loading()._key);
    EXPECT_EQ(statuses, (std::vector<S>{S::show, S::dismiss}));
}

TEST_F(StateTable, AListenerThatChangesTheListEndsTheNotification) {
    std::vector<S> second;
    EasyLoading::removeAllCallbacks();
    statuses.clear();
    EasyLoading::addStatusCallback([](S) { EasyLoading::addStatusCallback([](S) {}); });
    EasyLoading::addStatusCallback([&](S s) { second.push_back(s); });
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    EasyLoading::show();
    EasyLoading::dismiss();
    const std::string out = testing::internal::GetCapturedStdout() + testing::internal::GetCapturedStderr();
    // The pass ended before the second listener; the overlay is reset all the same.
    EXPECT_TRUE(second.empty());
    EXPECT_NE(out.find("oncurrent modification"), std::string::npos) << out;
    EXPECT_FALSE(loading()._container);
    // Its mask leaves with the next frame.
    EXPECT_TRUE(testing_support::runUntil([&] { return idle(); }, 500));
}

TEST_F(StateTable, ShowBeforeTheRootExistsAppearsWhenTheRootIsBuilt) {
    delete root;
    root = nullptr;
    EasyLoading::show();
    EXPECT_TRUE(loading()._container);
    auto* page2 = new ProbePage();
    root = static_cast<app::EasyLoadingRoot*>(app::DialogManager::initLoading(new toolkit::Navigator(page2)));
    root->setParent(&window);
    root->setGeometry(window.rect());
    root->show();
    ASSERT_TRUE(testing_support::runUntil([&] { return shown(); }));
    EXPECT_EQ(statuses, (std::vector<S>{S::show}));
    EasyLoading::dismiss();
    ASSERT_TRUE(testing_support::runUntil([&] { return idle(); }));
}

TEST_F(StateTable, RequestsDuringAFrameRunRightAfterIt) {
    // A show and a dismissal asked for while a frame is painted touch nothing until it ends.
    struct Painter : QWidget {
        std::function<void()> onPaint;
        void paintEvent(QPaintEvent*) override {
            if (auto f = std::exchange(onPaint, nullptr)) f();
        }
    };
    auto* painter = new Painter();
    painter->setParent(page);
    painter->setGeometry(0, 0, 10, 10);
    painter->show();
    bool insideFrame = false;
    bool builtDuringFrame = true;
    painter->onPaint = [&] {
        insideFrame = toolkit::isPersistentCallbacks();
        EasyLoading::show();
        builtDuringFrame = liveState() != nullptr;
    };
    painter->update();
    ASSERT_TRUE(testing_support::runUntil([&] { return !painter->onPaint; }));
    EXPECT_TRUE(insideFrame);
    EXPECT_FALSE(builtDuringFrame);
    ASSERT_TRUE(testing_support::runUntil([&] { return shown(); }));

    bool stillShownAfterRequest = false;
    painter->onPaint = [&] {
        EasyLoading::dismiss(false);
        stillShownAfterRequest = liveState() != nullptr && opacity() == 1.0;
    };
    painter->update();
    ASSERT_TRUE(testing_support::runUntil([&] { return idle(); }));
    EXPECT_TRUE(stillShownAfterRequest);
    EXPECT_EQ(statuses, (std::vector<S>{S::show, S::dismiss}));
}

TEST_F(StateTable, ManyCyclesLeaveNoLeftovers) {
    for (int i = 0; i < 5; ++i) {
        EasyLoading::show();
        // Every other one is dismissed while it fades in.
        if (i % 2) {
            ASSERT_TRUE(testing_support::runUntil([&] { return opacity() > 0.0; }));
        }
        EasyLoading::dismiss();
        EasyLoading::dismiss();
    }
    ASSERT_TRUE(testing_support::runUntil([&] { return idle(); }));
    EXPECT_TRUE(testing_support::runUntil([&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return root->overlay()->findChildren<app::EasyLoadingContainerState*>().empty();
    }));
    // Everything shown was dismissed: the last report is a dismissal.
    ASSERT_FALSE(statuses.empty());
    EXPECT_EQ(statuses.back(), S::dismiss);
}

}  // namespace
}  // namespace loading_test
