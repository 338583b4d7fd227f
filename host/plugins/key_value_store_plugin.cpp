/*
 * Answers the key-value store channel from an in-memory map that is filled from the settings file
 * on the first call. A write passes a type check, changes the map, marks it dirty and starts a
 * timer; when the timer fires, the map is encoded on the plugin's thread and a one-thread pool
 * replaces the file. The worker gets encoded bytes and not the map, so the map needs no lock.
 * Quitting and destruction flush what is pending and wait for the pool.
 */
#include "key_value_store_plugin.h"

#include <tessa/engine/event_stream.h>

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <cstdio>

#include "key_value_store_file.h"

namespace contract = tessa::channels::key_value_store;

namespace host {

namespace {

void reportWriteFailure(const QString& path, const QString& reason) {
    std::fprintf(stderr, "key-value store: cannot write %s: %s\n", qPrintable(path), qPrintable(reason));
    tessa::EventSink(contract::kEvents).send(QVariantMap{{contract::key::kWriteFailed, reason}});
}

// A console line, and one event for App to tell the user: the load happens once.
void reportReadFailure(const QString& reason) {
    const QByteArray bytes = QStringLiteral("key-value store: ").toUtf8() + reason.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, bytes.size(), stdout);
    std::fflush(stdout);
    tessa::EventSink(contract::kEvents).send(QVariantMap{{contract::key::kReadFailed, reason}});
}

// The kind each setter stores, checked against the value it was handed.
std::optional<QVariant> valueFor(QLatin1StringView method, const QVariant& value) {
    if (method == contract::SetInt::name) {
        bool ok = false;
        // The conversion alone is not enough, as toLongLong also accepts texts, booleans and
        // doubles: "12" gives ok and 12, but its type is QString, so it is refused.
        const qint64 integer = value.toLongLong(&ok);
        const int type = value.typeId();
        if (!ok || (type != QMetaType::Int && type != QMetaType::LongLong && type != QMetaType::UInt))
            return std::nullopt;
        return QVariant(integer);
    }
    if (method == contract::SetString::name) {
        if (value.typeId() != QMetaType::QString) return std::nullopt;
        return value;
    }
    if (method == contract::SetStringList::name) {
        if (value.typeId() == QMetaType::QStringList) return QVariant(value.toStringList());
        if (value.typeId() != QMetaType::QVariantList) return std::nullopt;
        QStringList list;
        // One element of another kind refuses the whole list: ["a", 3] gives nothing, while an
        // empty list passes and is stored as an empty QStringList.
        for (const QVariant& element : value.toList()) {
            if (element.typeId() != QMetaType::QString) return std::nullopt;
            list.append(element.toString());
        }
        return QVariant(list);
    }
    return std::nullopt;
}

// A value of any of the three kinds, in the form the store keeps it.
std::optional<QVariant> storedValue(const QVariant& value) {
    // apply names no kind for its values, so here the value's own type picks the check.
    switch (value.typeId()) {
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
            return valueFor(contract::SetInt::name, value);
        case QMetaType::QString:
            return value;
        // Both list forms land here, and so does anything else, such as a double or a map, which
        // the list check turns down.
        default:
            return valueFor(contract::SetStringList::name, value);
    }
}

}  // namespace

void KeyValueStorePlugin::registerWithRegistrar(tessa::PluginRegistrar* registrar) {
    // The registrar is the parent and deletes the plugin; the handler below holds a bare pointer
    // and owns nothing.
    auto* plugin = new KeyValueStorePlugin(defaultFilePath(), registrar);
    registrar->setMethodCallHandler(
        contract::kName,
        [plugin](const tessa::MethodCall& call, const tessa::MethodResult& result) { plugin->handle(call, result); });
}

QString KeyValueStorePlugin::defaultFilePath() {
    return QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation) + QStringLiteral("/settings.json");
}

KeyValueStorePlugin::KeyValueStorePlugin(QString filePath, QObject* parent)
    : QObject(parent), _filePath(std::move(filePath)) {
    // With a single thread, two replacements of the file cannot overlap, so an older snapshot
    // cannot land on top of a newer one.
    _writer.setMaxThreadCount(1);
    _flushTimer.setSingleShot(true);
    _flushTimer.setInterval(kCoalesceMilliseconds);
    connect(&_flushTimer, &QTimer::timeout, this, &KeyValueStorePlugin::flush);
    // The host leaves its event loop normally on quit and on SIGTERM/SIGINT.
    if (auto* application = QCoreApplication::instance())
        connect(application, &QCoreApplication::aboutToQuit, this, &KeyValueStorePlugin::flushAndWait);
}

KeyValueStorePlugin::~KeyValueStorePlugin() {
    flushAndWait();
}

void KeyValueStorePlugin::handle(const tessa::MethodCall& call, const tessa::MethodResult& result) {
    // Loading must come before the dispatch: a write into a map not yet loaded would be lost when
    // the load replaces the map.
    ensureLoaded();
    tessa::dispatch<contract::Methods>(*this, call, result);
}

void KeyValueStorePlugin::handle(contract::GetAll, const tessa::Reply<QVariantMap>& reply) {
    reply.success(_values);
}

void KeyValueStorePlugin::handle(contract::Remove, const QVariant& key, const tessa::Reply<bool>& reply) {
    if (key.typeId() != QMetaType::QString) {
        reply.error(QStringLiteral("bad-arguments"), QStringLiteral("remove needs a text \"key\""));
        return;
    }
    remove(key.toString());
    // A key that was not there is also answered with success; it just causes no write.
    reply.success(true);
}

void KeyValueStorePlugin::handle(contract::Apply, const QVariantMap& writes, const tessa::Reply<bool>& reply) {
    // Nothing is changed until the whole request has passed: with {"a": 1, "b": 2.5} the double
    // refuses the call and "a" keeps its old value.
    QVariantMap checked;
    for (auto it = writes.begin(); it != writes.end(); ++it) {
        // An invalid value asks for the key's removal. It becomes an optional holding an invalid
        // QVariant, which differs from the empty optional of a refused value.
        const std::optional<QVariant> value = it.value().isValid() ? storedValue(it.value()) : QVariant();
        if (!value) {
            reply.error(QStringLiteral("bad-arguments"),
                        QStringLiteral("apply: \"%1\" is not an integer, a text or a list of texts").arg(it.key()));
            return;
        }
        checked.insert(it.key(), *value);
    }
    for (auto it = checked.begin(); it != checked.end(); ++it) {
        if (it.value().isValid())
            set(it.key(), it.value());
        else
            remove(it.key());
    }
    reply.success(true);
}

void KeyValueStorePlugin::handle(contract::SetInt, const QVariant& key, const QVariant& value,
                                 const tessa::Reply<bool>& reply) {
    store(contract::SetInt::name, key, value, reply);
}
void KeyValueStorePlugin::handle(contract::SetString, const QVariant& key, const QVariant& value,
                                 const tessa::Reply<bool>& reply) {
    store(contract::SetString::name, key, value, reply);
}
void KeyValueStorePlugin::handle(contract::SetStringList, const QVariant& key, const QVariant& value,
                                 const tessa::Reply<bool>& reply) {
    store(contract::SetStringList::name, key, value, reply);
}

void KeyValueStorePlugin::store(QLatin1StringView method, const QVariant& key, const QVariant& value,
                                const tessa::Reply<bool>& reply) {
    // Key and value are both checked before the map is touched, so a refused call leaves the store
    // as it was.
    const std::optional<QVariant> stored = valueFor(method, value);
    if (key.typeId() != QMetaType::QString || !stored) {
        reply.error(QStringLiteral("bad-arguments"),
                    method + QStringLiteral(" needs a text \"key\" and a \"value\" of its kind"));
        return;
    }
    set(key.toString(), *stored);
    reply.success(true);
}

void KeyValueStorePlugin::ensureLoaded() {
    if (_loaded) return;
    // Set before the file is read, so the load is tried once whatever comes of it and later calls
    // keep the map in memory.
    _loaded = true;
    // No file is the normal state before the first write, so it is not reported.
    if (!QFileInfo::exists(_filePath)) return;
    QString error;
    std::optional<QVariantMap> values;
    QStringList leftOut;
    // A failed read skips the decoding; a failure of either step leaves `values` empty and leads
    // to moving the file aside below.
    if (const std::optional<QByteArray> bytes = key_value_store_file::readRegularFile(_filePath, &error))
        values = key_value_store_file::decode(*bytes, &error, &leftOut);
    if (values) {
        _values = std::move(*values);
        // The other settings stay; the file loses the bad values at its next write.
        if (!leftOut.isEmpty()) {
            QStringList quoted;
            for (const QString& key : leftOut) quoted << QLatin1Char('"') + key + QLatin1Char('"');
            reportReadFailure(
                QStringLiteral("%1: the value of %2 is not an integer, a text or a list of texts; left out")
                    .arg(_filePath, quoted.join(QStringLiteral(", "))));
        }
        return;
    }
    // Moving the file away frees its name, so the next flush can create a new file without
    // destroying the old content.
    const QString movedTo = key_value_store_file::moveAside(_filePath);
    if (movedTo.isEmpty()) {
        _persist = false;
        reportReadFailure(QStringLiteral("%1 is unreadable (%2) and cannot be moved aside; "
                                         "starting empty, settings will not be saved")
                              .arg(_filePath, error));
    } else {
        reportReadFailure(
            QStringLiteral("%1 is unreadable (%2); moved to %3, starting empty").arg(_filePath, error, movedTo));
    }
}

void KeyValueStorePlugin::set(const QString& key, const QVariant& value) {
    _values.insert(key, value);
    scheduleFlush();
}

void KeyValueStorePlugin::remove(const QString& key) {
    // Removing an absent key changes nothing, so the file is not rewritten for it.
    if (_values.remove(key) > 0) scheduleFlush();
}

void KeyValueStorePlugin::scheduleFlush() {
    _dirty = true;
    // A running timer is not restarted: writes at 0, 40 and 90 ms all go out at about 100 ms, and
    // a steady stream of writes cannot keep putting the flush off.
    if (!_flushTimer.isActive()) _flushTimer.start();
}

void KeyValueStorePlugin::flush() {
    // flushAndWait may get here before the timer fires; stopping it spares a second, empty flush.
    _flushTimer.stop();
    if (!_dirty) return;
    // Cleared before the _persist check, so a batch of changes that cannot be saved is reported
    // once and not again at exit.
    _dirty = false;
    if (!_persist) {
        // The damaged file stays for whoever wants to rescue it; what changes is not saved.
        reportWriteFailure(_filePath, QStringLiteral("the settings file is damaged and cannot be moved aside"));
        return;
    }
    // Each snapshot is a whole file; one that a newer snapshot has overtaken is skipped.
    const quint64 snapshot = ++*_latestSnapshot;
    // The job owns the bytes and the path and shares the counter, so it does not reach into the
    // plugin. The encoding runs in the capture, on the calling thread.
    _writer.start(
        [bytes = key_value_store_file::encode(_values), path = _filePath, latest = _latestSnapshot, snapshot] {
            // If snapshots 4 and 5 wait behind a slow write, job 4 reads 5 and leaves, and job 5
            // writes the later state, which includes the changes of 4.
            if (snapshot != latest->load()) return;
            QString error;
            if (!key_value_store_file::writeAtomically(path, bytes, &error)) reportWriteFailure(path, error);
        });
}

// flush has to come first, since waitForDone waits just for jobs already queued. A second call, as
// when the destructor follows aboutToQuit, finds nothing dirty and queues nothing.
void KeyValueStorePlugin::flushAndWait() {
    flush();
    _writer.waitForDone();
}

}  // namespace host
