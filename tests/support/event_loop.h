#pragma once

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <functional>

namespace testing_support {

// Handles every event already posted, and those they post in turn, until none is left: what
// was sent has arrived. Waits for no time to pass (at most `rounds` turns, for endless chains).
inline void drainEvents(int rounds = 1000) {
    auto* dispatcher = QAbstractEventDispatcher::instance();
    for (int i = 0; i < rounds; ++i) {
        QCoreApplication::sendPostedEvents();
        if (!dispatcher->processEvents(QEventLoop::AllEvents)) break;
    }
}

// Handles events until `done` holds or `timeoutMs` passed; returns `done()`. The thread sleeps
// in the event loop between events; a light tick looks at the condition again every few
// milliseconds, for conditions that change without an event of this thread.
inline bool runUntil(const std::function<bool()>& done, int timeoutMs = 5000) {
    if (done()) return true;
    const QDeadlineTimer deadline(timeoutMs);
    QTimer tick;
    tick.start(5);
    for (;;) {
        // Sleep until an event comes, then handle it with whatever it posts in turn.
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        // What those events post in turn, until none is left.
        drainEvents();
        if (done() || deadline.hasExpired()) return done();
    }
}

// Lets this much time pass, handling events as they come, because the span itself is under
// test: something that must not happen within it, or a moment picked at random. Never a wait
// for something to arrive; that is runUntil or drainEvents.
inline void waitThrough(std::chrono::milliseconds span) {
    const QDeadlineTimer deadline(span, Qt::PreciseTimer);
    // The thread sleeps in the event loop between events; this wakes it when the span is over.
    QTimer wake;
    wake.setSingleShot(true);
    wake.setTimerType(Qt::PreciseTimer);
    while (!deadline.hasExpired()) {
        wake.start(int(std::max<qint64>(1, deadline.remainingTime())));
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        drainEvents();
    }
}

}  // namespace testing_support
