/*
 * Carries events from any thread to listeners on the UI thread. send() queues a delivery on the
 * application object; on a later turn the hub copies the matching subscriptions and calls them one
 * by one. One mutex guards the subscription list shared by listen(), cancel() and delivery, and it
 * is not held while a listener runs.
 */
#include "tessa/engine/event_stream.h"

#include <QCoreApplication>
#include <QHash>
#include <QMetaObject>
#include <QMutex>
#include <vector>

namespace tessa {

namespace {

struct Subscription {
    quint64 id;
    QString stream;
    QPointer<QObject> context;
    EventStream::Listener listener;
};

struct Hub {
    QMutex mutex;
    quint64 nextId = 1;
    std::vector<Subscription> subscriptions;

    static Hub& instance() {
        static Hub hub;
        return hub;
    }

    // UI thread only: calls the listeners of `stream` that are still subscribed and alive.
    void deliver(const QString& stream, const QVariant& event) {
        // Working on a copy lets a listener call listen() or cancel(), which take the same
        // non-recursive mutex. A listener added meanwhile misses the event in progress.
        std::vector<std::pair<quint64, EventStream::Listener>> targets;
        {
            QMutexLocker lock(&mutex);
            // A context's death removes nothing by itself; its entries go at the next event,
            // whatever the stream.
            std::erase_if(subscriptions, [](const Subscription& s) { return s.context.isNull(); });
            for (const auto& s : subscriptions)
                if (s.stream == stream) targets.emplace_back(s.id, s.listener);
        }
        for (auto& [id, listener] : targets) {
            if (!isSubscribed(id)) continue;  // cancelled by an earlier listener of this event
            listener(event);
        }
    }

    // Also false when the context died after the copy was made. If listener 1 cancels 2, then 2 is
    // skipped and 3 still runs.
    bool isSubscribed(quint64 id) {
        QMutexLocker lock(&mutex);
        for (const auto& s : subscriptions)
            if (s.id == id) return !s.context.isNull();
        return false;
    }
};

}  // namespace

EventSink::EventSink(QString name) : _name(std::move(name)) {}

void EventSink::send(const QVariant& event) const {
    // Receivers are chosen at delivery, so a listener added after send() but before that turn
    // still gets the event.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [stream = _name, event]() { Hub::instance().deliver(stream, event); },
        Qt::QueuedConnection);
}

EventStream::EventStream(QString name) : _name(std::move(name)) {}

quint64 EventStream::listen(QObject* context, Listener listener) const {
    auto& hub = Hub::instance();
    QMutexLocker lock(&hub.mutex);
    const quint64 id = hub.nextId++;
    hub.subscriptions.push_back(Subscription{id, _name, context, std::move(listener)});
    return id;
}

void EventStream::cancel(quint64 subscription) {
    auto& hub = Hub::instance();
    QMutexLocker lock(&hub.mutex);
    std::erase_if(hub.subscriptions, [subscription](const Subscription& s) { return s.id == subscription; });
}

}  // namespace tessa
