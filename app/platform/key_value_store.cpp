#include "platform/key_value_store.h"

#include <coroutine>
#include <exception>
#include <tessa/engine/method_channel.h>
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

QVariantMap keyArguments(const QString& key) { return {{QStringLiteral("key"), key}}; }

QVariantMap valueArguments(const QString& key, const QVariant& value) {
    return {{QStringLiteral("key"), key}, {QStringLiteral("value"), value}};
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

QCoro::Task<QVariant> fetchAll() { return channel().invoke(QStringLiteral("getAll")); }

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

QCoro::Task<> KeyValueStore::setInt(const QString& key, qint64 value) {
    _values.insert(key, QVariant(value));
    return send(QStringLiteral("setInt"), valueArguments(key, QVariant(value)));
}

QCoro::Task<> KeyValueStore::setString(const QString& key, const QString& value) {
    _values.insert(key, QVariant(value));
    return send(QStringLiteral("setString"), valueArguments(key, QVariant(value)));
}

QCoro::Task<> KeyValueStore::setStringList(const QString& key, const QStringList& value) {
    // QStringList shares its data until either side changes it, so this is a copy.
    _values.insert(key, QVariant(value));
    return send(QStringLiteral("setStringList"), valueArguments(key, QVariant(value)));
}

QCoro::Task<> KeyValueStore::remove(const QString& key) {
    _values.remove(key);
    return send(QStringLiteral("remove"), keyArguments(key));
}

}  // namespace app
