#pragma once

#include <tessa/channels/key_value_store.h>
#include <tessa/engine/plugin_registry.h>

#include <QThreadPool>
#include <QTimer>
#include <QVariantMap>
#include <atomic>
#include <memory>

namespace host {

// The persistent key-value store: integers, texts and lists of texts by key, in one file
// under the user's configuration folder. Values are held in memory, so a write is seen by
// every later read at once; writes in quick succession are coalesced into one atomic
// replacement of the file on a background thread, and whatever is pending is written
// before the application exits. Only a regular file of bounded size is read: anything else, or
// a file that is not a JSON object, is moved aside and the store starts empty; a value of
// another kind is left out and the rest kept. Either is a console line and one event.
// It speaks the key-value store channel (tessa/channels/key_value_store.h); a failed write is
// also a line on standard error.
class KeyValueStorePlugin : public QObject {
    Q_OBJECT
public:
    static constexpr const char* kClassName = "KeyValueStorePlugin";
    // How long a write waits for more writes before the file is replaced.
    static constexpr int kCoalesceMilliseconds = 100;

    static void registerWithRegistrar(tessa::PluginRegistrar* registrar);

    // The settings file: "settings.json" in the application's configuration folder.
    static QString defaultFilePath();

    KeyValueStorePlugin(QString filePath, QObject* parent);
    ~KeyValueStorePlugin() override;

    void handle(const tessa::MethodCall& call, const tessa::MethodResult& result);

    // The channel's methods.
    void handle(tessa::channels::key_value_store::GetAll, const tessa::Reply<QVariantMap>& reply);
    void handle(tessa::channels::key_value_store::SetInt, const QVariant& key, const QVariant& value,
                const tessa::Reply<bool>& reply);
    void handle(tessa::channels::key_value_store::SetString, const QVariant& key, const QVariant& value,
                const tessa::Reply<bool>& reply);
    void handle(tessa::channels::key_value_store::SetStringList, const QVariant& key, const QVariant& value,
                const tessa::Reply<bool>& reply);
    void handle(tessa::channels::key_value_store::Remove, const QVariant& key, const tessa::Reply<bool>& reply);
    void handle(tessa::channels::key_value_store::Apply, const QVariantMap& writes, const tessa::Reply<bool>& reply);

    // Writes what is pending now and waits until the file holds it.
    void flushAndWait();

private:
    void ensureLoaded();
    // A setter's write: `method` names the kind of value it stores.
    void store(QLatin1StringView method, const QVariant& key, const QVariant& value, const tessa::Reply<bool>& reply);
    void set(const QString& key, const QVariant& value);
    void remove(const QString& key);
    void scheduleFlush();
    void flush();

    QString _filePath;
    bool _loaded = false;
    bool _dirty = false;
    // False when a damaged file could not be moved aside: it is then never overwritten.
    bool _persist = true;
    QVariantMap _values;
    QTimer _flushTimer;
    QThreadPool _writer;  // one thread: snapshots are written in the order they were taken
    std::shared_ptr<std::atomic<quint64>> _latestSnapshot = std::make_shared<std::atomic<quint64>>(0);
};

}  // namespace host
