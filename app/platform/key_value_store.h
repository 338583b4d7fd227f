#pragma once

#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <optional>
#include <qcoro/qcorotask.h>

namespace app {

// App's client of the key-value store plug-in. The first obtain loads every stored value
// into an in-memory copy; reads come from that copy and writes change it at once, so a
// written value is seen by every later read before the plug-in has even received it.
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

private:
    KeyValueStore() = default;
    static KeyValueStore& instance();
    static QCoro::Task<> load();
    QVariantMap _values;
};

}  // namespace app
