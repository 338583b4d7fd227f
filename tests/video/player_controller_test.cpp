// The controller object's signals, on an instance of its own against the scripted engine.
#include "player/player_controller.h"

#include <gtest/gtest.h>

#include <QApplication>

#include "fake_video_engine.h"
#include "support/event_loop.h"
#include "support/task_runner.h"

using app::PlayerController;
using app::VideoPlayerState;
using namespace std::chrono_literals;
using testing_support::drainEvents;
using testing_support::finish;

namespace {

// Every signal as it comes, beside what the controller's own field says at that moment: a
// receiver that reads the controller back must find what it was told.
struct SignalLog {
    QStringList lines;
    explicit SignalLog(PlayerController& controller) {
        PlayerController* c = &controller;
        QObject::connect(c, &PlayerController::opened, [this, c](bool ok) {
            lines << QStringLiteral("opened %1, initialised %2").arg(ok).arg(c->isInitialized());
        });
        QObject::connect(c, &PlayerController::stateChanged, [this, c](VideoPlayerState state) {
            lines << toString(state) + QStringLiteral(", state ") + toString(c->state());
        });
        QObject::connect(c, &PlayerController::positionChanged, [this, c](int seconds) {
            lines << QStringLiteral("second %1, position %2").arg(seconds).arg(c->position().count());
        });
        QObject::connect(c, &PlayerController::durationChanged, [this, c](std::chrono::microseconds duration) {
            lines << QStringLiteral("duration %1, duration %2").arg(duration.count()).arg(c->duration().count());
        });
    }
};

class PlayerControllerSignals : public ::testing::Test {
protected:
    testing_support::FakeVideoEngine engine;
    PlayerController controller;
    SignalLog signalLog{controller};
    void TearDown() override {
        controller.dispose();
        drainEvents();
    }
    QStringList& log() { return signalLog.lines; }
};

TEST_F(PlayerControllerSignals, EachComesAfterItsFieldHasTheNewValue) {
    finish(controller.playVideo(QStringLiteral("/videos/a.MP4")));
    const qint64 id = engine.lastId();
    engine.report(id, 1'500'000);
    drainEvents();
    finish(controller.pauseVideo());
    engine.reachEnd(id);
    drainEvents();
    EXPECT_EQ(log(), (QStringList{
                         "duration 10000000, duration 10000000",
                         "opened 1, initialised 1",
                         "VideoPlayerState.playing, state VideoPlayerState.playing",
                         "second 1, position 1500000",
                         "VideoPlayerState.paused, state VideoPlayerState.paused",
                         "VideoPlayerState.completed, state VideoPlayerState.completed",
                         "second 10, position 10000000",
                     }));
}

// The reset to stopped by a new open or by dispose is silent; the duration says it is gone.
TEST_F(PlayerControllerSignals, AResetSaysNothingButTheDurationSaysItIsGone) {
    finish(controller.playVideo(QStringLiteral("/videos/a.MP4")));
    finish(controller.playVideo(QStringLiteral("/videos/b.MP4")));  // the same length
    log().clear();
    controller.dispose();
    EXPECT_EQ(log(), QStringList{"duration 0, duration 0"});
    EXPECT_EQ(controller.state(), VideoPlayerState::stopped);

    log().clear();
    engine.brokenPaths << QStringLiteral("/videos/broken.MP4");
    finish(controller.playVideo(QStringLiteral("/videos/broken.MP4")));
    EXPECT_EQ(log(), QStringList{"opened 0, initialised 0"});
}

// Two controllers share nothing: what one opens, the other neither hears nor holds.
TEST_F(PlayerControllerSignals, AnotherControllerKeepsItsOwnState) {
    PlayerController other;
    SignalLog otherLog(other);
    finish(other.playVideo(QStringLiteral("/videos/b.MP4")));
    engine.report(engine.lastId(), 2'000'000);
    drainEvents();
    EXPECT_TRUE(log().isEmpty());
    EXPECT_TRUE(controller.url().isEmpty());
    EXPECT_EQ(controller.state(), VideoPlayerState::stopped);
    EXPECT_EQ(other.url(), QStringLiteral("/videos/b.MP4"));
    EXPECT_EQ(otherLog.lines.size(), 4);
    other.dispose();
}

// A controller that goes away with a video open lets the engine instance go too, and the
// instance's late reports reach nothing.
TEST_F(PlayerControllerSignals, AControllerTakenDownReleasesItsInstance) {
    qint64 id = 0;
    {
        PlayerController shortLived;
        finish(shortLived.playVideo(QStringLiteral("/videos/a.MP4")));
        id = engine.lastId();
    }
    engine.report(id, 3'000'000);
    testing_support::runUntil([&] { return engine.disposed.contains(id); }, 1000);
    EXPECT_TRUE(engine.disposed.contains(id));
    EXPECT_FALSE(engine.player(id).playing);
}

}  // namespace
