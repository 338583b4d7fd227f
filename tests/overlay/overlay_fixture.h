#pragma once

// A controller with a scripted engine and a video of a chosen length at a chosen position.
#include <gtest/gtest.h>

#include <QTimer>

#include "player/lock_state.h"
#include "player/video_player_utils.h"
#include "support/event_loop.h"
#include "support/task_runner.h"
#include "video/fake_video_engine.h"

namespace overlay_testing {

using namespace std::chrono_literals;
using testing_support::drainEvents;

class ControllerFixture : public ::testing::Test {
protected:
    testing_support::FakeVideoEngine engine;
    qint64 id = 0;

    void TearDown() override {
        app::VideoPlayerUtils::dispose();
        drainEvents();
    }

    // Opens a video of `duration` microseconds; it plays from 0.
    void open(qint64 duration, const QString& path = QStringLiteral("/videos/a.MP4")) {
        engine.durationForNewPlayers = duration;
        const auto outcome = testing_support::finish(app::VideoPlayerUtils::playVideo(path));
        ASSERT_TRUE(outcome->done);
        id = engine.lastId();
    }
    // The engine reports a new reading of its position.
    void reportPosition(qint64 position) {
        engine.report(id, position);
        testing_support::runUntil([&] { return app::VideoPlayerUtils::position().count() == position; }, 1000);
        ASSERT_EQ(app::VideoPlayerUtils::position().count(), position);
    }
    // The position the engine was last asked to seek to, in microseconds; -1 when none.
    qint64 lastSeekTarget() {
        const int seeks = engine.count(QStringLiteral("seekTo"));
        if (seeks == 0) return -1;
        return engine.player(id).heldSeekTarget;
    }
    bool waitForSeeks(int n) {
        return testing_support::runUntil([&] { return engine.count(QStringLiteral("seekTo")) >= n; }, 2000);
    }
};

// Fires a running one-shot timer at once, as if its time had come.
inline void fire(QTimer* timer) {
    ASSERT_NE(timer, nullptr);
    ASSERT_TRUE(timer->isActive());
    timer->stop();
    QMetaObject::invokeMethod(timer, "timeout");
}

}  // namespace overlay_testing
