#pragma once

#include <qcoro/qcorotask.h>

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <functional>
#include <memory>
#include <optional>

namespace app {

// App's client of the key-value store plug-in. The first obtain loads every stored value
// into an in-memory copy; reads come from that copy and writes change it at once, so a
// written value is seen by every later read before the plug-in has even received it.
// A write goes to the plug-in at once when none is under way; writes made while one is under
// way travel together in the next call.
class KeyValueStore {
public:
    // Obtains the store; the first call loads all values, calls made meanwhile wait for it.
    static QCoro::Task<KeyValueStore*> getInstance();

    // None when the key is absent or holds a value of another kind. Lists are copies.
    std::optional<qint64> getInt(const QString& key) const;
    std::optional<QString> getString(const QString& key) const;
    std::optional<QStringList> getStringList(const QString& key) const;

    // Complete when the plug-in has taken the value; lists are copied.
    QCoro::Task<> setInt(const QString& key, qint64 value);
    QCoro::Task<> setString(const QString& key, const QString& value);
    QCoro::Task<> setStringList(const QString& key, const QStringList& value);
    QCoro::Task<> remove(const QString& key);

    // Calls `listener` with the reason each time the plug-in could not write what it was given
    // to its file (a write completes before it reaches the file), while `context` lives.
    static void onWriteFailed(QObject* context, std::function<void(const QString& reason)> listener);
    // Calls `listener` with the reason when the plug-in could not read its file whole at the
    // first obtain (values left out, or the file set aside), while `context` lives.
    static void onReadFailed(QObject* context, std::function<void(const QString& reason)> listener);

    // Writes that travel together, and who waits for them.
    struct Batch;

private:
    KeyValueStore() = default;
    static KeyValueStore& instance();
    static QCoro::Task<> load();
    // Queues a write (an invalid value removes the key) and completes with its batch.
    QCoro::Task<> write(const QString& key, const QVariant& value);
    void sendBatch();
    static QCoro::Task<> deliver(std::shared_ptr<Batch> batch);

    QVariantMap _values;
    std::shared_ptr<Batch> _batch;  // writes not sent yet
    bool _sending = false;
};

}  // namespace app
