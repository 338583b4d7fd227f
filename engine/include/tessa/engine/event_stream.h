#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <functional>

#include "tessa/engine/export.h"

namespace tessa {

// The plug-in side of a named event stream. send() may be called from any thread;
// listeners receive the event on the UI thread, on a later turn of the event loop.
class TESSA_ENGINE_EXPORT EventSink {
public:
    explicit EventSink(QString name);
    void send(const QVariant& event) const;
    const QString& name() const { return _name; }

private:
    QString _name;
};

// The App side of a named event stream.
class TESSA_ENGINE_EXPORT EventStream {
public:
    using Listener = std::function<void(const QVariant&)>;

    explicit EventStream(QString name);

    // Calls the listener for every event sent while `context` lives. Returns an id for cancel().
    quint64 listen(QObject* context, Listener listener) const;
    static void cancel(quint64 subscription);

private:
    QString _name;
};

}  // namespace tessa
