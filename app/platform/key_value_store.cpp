#include "platform/key_value_store.h"

#include <tessa/channels/key_value_store.h>
#include <tessa/engine/completion.h>
#include <tessa/engine/event_stream.h>
#include <tessa/engine/method_channel.h>
#include <tessa/engine/unawaited.h>

#include <QCoreApplication>
#include <exception>
#include <optional>
#include <vector>

namespace contract = tessa::channels::key_value_store;

namespace app {

namespace {

const tessa::MethodChannel& channel() {
    static const tessa::MethodChannel channel(contract::kName);
    return channel;
}

// The one loading of the store. Everyone who asks before it is done waits on the same
// completion and resumes in the order they asked; once it is done and nobody is still waiting
// to resume, the store is handed out at once, so operations take effect in the order they were
// started.
struct Loading {
    std::optional<tessa::Completer<>> completion;
    int waiting = 0;
};

Loading& loading() {
    static Loading state;
    return state;
}

}  // namespace

namespace {

void listenFor(QString key, QObject* context, std::function<void(const QString& reason)> listener) {
    tessa::EventStream(contract::kEvents)
        .listen(context, [key = std::move(key), listener = std::move(listener)](const QVariant& event) {
            const QVariantMap fields = event.toMap();
            if (fields.contains(key)) listener(fields.value(key).toString());
        });
}

}  // namespace

void KeyValueStore::onWriteFailed(QObject* context, std::function<void(const QString& reason)> listener) {
    listenFor(contract::key::kWriteFailed, context, std::move(listener));
}

void KeyValueStore::onReadFailed(QObject* context, std::function<void(const QString& reason)> listener) {
    listenFor(contract::key::kReadFailed, context, std::move(listener));
}

KeyValueStore& KeyValueStore::instance() {
    static KeyValueStore store;
    return store;
}

QCoro::Task<> KeyValueStore::load() {
    Loading& state = loading();
    tessa::Completer<> completion = *state.completion;
    try {
        instance()._values = co_await contract::GetAll::call(channel());
        completion.complete();
    } catch (...) {
        // A failed load is reported to everyone waiting; the next obtain tries again.
        state.completion.reset();
        completion.fail(std::current_exception());
    }
}

QCoro::Task<KeyValueStore*> KeyValueStore::getInstance() {
    Loading& state = loading();
    if (state.completion && state.completion->isCompleted() && state.waiting == 0) co_return &instance();
    if (!state.completion) {
        state.completion.emplace();
        // The load answers on a later turn at the earliest, after this call is waiting.
        tessa::unawaited(load());
    }
    const tessa::Future<> loaded = state.completion->future();
    ++state.waiting;
    struct Resumed {
        Loading& state;
        ~Resumed() { --state.waiting; }
    } resumed{state};
    co_await loaded;
    co_return &instance();
}

std::optional<qint64> KeyValueStore::getInt(const QString& key) const {
    const QVariant value = _values.value(key);
    if (value.typeId() != QMetaType::LongLong && value.typeId() != QMetaType::Int) return std::nullopt;
    return value.toLongLong();
}

std::optional<QString> KeyValueStore::getString(const QString& key) const {
    const QVariant value = _values.value(key);
    if (value.typeId() != QMetaType::QString) return std::nullopt;
    return value.toString();
}

std::optional<QStringList> KeyValueStore::getStringList(const QString& key) const {
    const QVariant value = _values.value(key);
    if (value.typeId() != QMetaType::QStringList) return std::nullopt;
    return value.toStringList();
}

struct KeyValueStore::Batch {
    QVariantMap writes;
    tessa::Completer<> delivered;
};

namespace {

QCoro::Task<> waitFor(std::shared_ptr<KeyValueStore::Batch> batch) {
    const tessa::Future<> delivered = batch->delivered.future();
    co_await delivered;
}

}  // namespace

QCoro::Task<> KeyValueStore::write(const QString& key, const QVariant& value) {
    if (value.isValid())
        _values.insert(key, value);
    else
        _values.remove(key);
    if (!_batch) _batch = std::make_shared<Batch>();
    _batch->writes.insert(key, value);  // a later write of the same key wins
    std::shared_ptr<Batch> batch = _batch;
    if (!_sending) sendBatch();
    return waitFor(std::move(batch));
}

void KeyValueStore::sendBatch() {
    // Detached: the writers wait on the batch, not on this task.
    _sending = true;
    tessa::unawaited(deliver(std::move(_batch)));
    _batch.reset();
}

QCoro::Task<> KeyValueStore::deliver(std::shared_ptr<Batch> batch) {
    std::exception_ptr error;
    try {
        co_await contract::Apply::call(channel(), batch->writes);
    } catch (...) {
        error = std::current_exception();
    }
    // What was written meanwhile goes next, in one call.
    KeyValueStore& store = instance();
    store._sending = false;
    if (store._batch) store.sendBatch();
    if (error)
        batch->delivered.fail(error);
    else
        batch->delivered.complete();
}

// QStringList shares its data until either side changes it, so storing it is a copy.
QCoro::Task<> KeyValueStore::setInt(const QString& key, qint64 value) {
    return write(key, QVariant(value));
}
QCoro::Task<> KeyValueStore::setString(const QString& key, const QString& value) {
    return write(key, QVariant(value));
}
QCoro::Task<> KeyValueStore::setStringList(const QString& key, const QStringList& value) {
    return write(key, QVariant(value));
}
QCoro::Task<> KeyValueStore::remove(const QString& key) {
    return write(key, QVariant());
}

}  // namespace app
