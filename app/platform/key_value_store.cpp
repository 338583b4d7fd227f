#include "platform/key_value_store.h"

#include <tessa/engine/method_channel.h>

#include <QCoreApplication>
#include <coroutine>
#include <exception>
#include <vector>

namespace app {

namespace {

const tessa::MethodChannel& channel() {
    static const tessa::MethodChannel channel(QStringLiteral("tessa/key_value_store"));
    return channel;
}

QCoro::Task<> send(QString method, QVariantMap arguments) {
    co_await channel().invoke(std::move(method), std::move(arguments));
}

// The one loading of the store, and the coroutines that wait for it.
struct Loading {
    bool loaded = false;
    bool underWay = false;
    std::exception_ptr error;
    std::vector<std::coroutine_handle<>> waiters;
};

Loading& loading() {
    static Loading state;
    return state;
}

struct WaitForLoading {
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> waiter) { loading().waiters.push_back(waiter); }
    void await_resume() const {
        if (!loading().loaded) std::rethrow_exception(loading().error);
    }
};

QCoro::Task<QVariant> fetchAll() {
    return channel().invoke(QStringLiteral("getAll"));
}

}  // namespace

KeyValueStore& KeyValueStore::instance() {
    static KeyValueStore store;
    return store;
}

QCoro::Task<> KeyValueStore::load() {
    Loading& state = loading();
    try {
        const QVariant all = co_await fetchAll();
        instance()._values = all.toMap();
        state.loaded = true;
    } catch (...) {
        // A failed load is reported to everyone waiting; the next obtain tries again.
        state.error = std::current_exception();
    }
    state.underWay = false;
    // In the order they asked, so operations started one after another take effect in order.
    std::vector<std::coroutine_handle<>> waiters;
    waiters.swap(state.waiters);
    for (std::coroutine_handle<> waiter : waiters) waiter.resume();
}

QCoro::Task<KeyValueStore*> KeyValueStore::getInstance() {
    Loading& state = loading();
    if (state.loaded) co_return &instance();
    if (!state.underWay) {
        state.underWay = true;
        state.error = nullptr;
        // The load answers on a later turn at the earliest, after this call is waiting.
        [[maybe_unused]] QCoro::Task<> detached = load();
    }
    co_await WaitForLoading();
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
    bool done = false;
    std::exception_ptr error;
    std::vector<std::coroutine_handle<>> waiters;
};

namespace {

// Holds a plain pointer and is awaited as a named local: GCC 12 may destroy a temporary
// awaiter with a non-trivial destructor twice.
struct WaitForBatch {
    KeyValueStore::Batch* batch;
    bool await_ready() const noexcept { return batch->done; }
    void await_suspend(std::coroutine_handle<> waiter) { batch->waiters.push_back(waiter); }
    void await_resume() const {
        if (batch->error) std::rethrow_exception(batch->error);
    }
};

QCoro::Task<> waitFor(std::shared_ptr<KeyValueStore::Batch> batch) {
    WaitForBatch awaiter{batch.get()};
    co_await awaiter;
}

QVariantMap batchArguments(const QVariantMap& writes) {
    return {{QStringLiteral("writes"), writes}};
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
    [[maybe_unused]] QCoro::Task<> detached = deliver(std::move(_batch));
    _batch.reset();
}

QCoro::Task<> KeyValueStore::deliver(std::shared_ptr<Batch> batch) {
    try {
        co_await send(QStringLiteral("apply"), batchArguments(batch->writes));
    } catch (...) {
        batch->error = std::current_exception();
    }
    // What was written meanwhile goes next, in one call.
    KeyValueStore& store = instance();
    store._sending = false;
    if (store._batch) store.sendBatch();
    batch->done = true;
    std::vector<std::coroutine_handle<>> waiters;
    waiters.swap(batch->waiters);
    for (std::coroutine_handle<> waiter : waiters) waiter.resume();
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
