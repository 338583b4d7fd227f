#include "tessa/engine/method_channel.h"

#include <QCoreApplication>
#include <QHash>
#include <QMetaObject>
#include <QMutex>
#include <QPointer>
#include <atomic>
#include <coroutine>

namespace tessa {

namespace {

// Runs `fn` on the UI thread on a later turn of the event loop, whatever thread calls.
template <typename Fn>
void postToUiThread(Fn&& fn) {
    QMetaObject::invokeMethod(QCoreApplication::instance(), std::forward<Fn>(fn), Qt::QueuedConnection);
}

struct Reply {
    bool ok = false;
    QVariant value;
    std::exception_ptr error;
};

// Awaitable that suspends until the plug-in replies (on a later turn of the event loop).
class ReplyAwaiter {
public:
    ReplyAwaiter(QString channel, MethodCall call) : _channel(std::move(channel)), _call(std::move(call)) {}

    bool await_ready() const noexcept { return false; }

    void await_suspend(std::coroutine_handle<> handle) {
        auto reply = _reply;
        MethodResult result([reply, handle](bool ok, QVariant value, std::exception_ptr error) {
            postToUiThread([reply, handle, ok, value = std::move(value), error]() mutable {
                *reply = Reply{ok, std::move(value), error};
                handle.resume();
            });
        });
        // The handler is looked up on a later turn, so a call made before the plug-ins are
        // registered (but within the same turn) still reaches them.
        postToUiThread([channel = _channel, call = _call, result]() {
            const MethodCallHandler handler = ChannelRegistry::instance().handler(channel);
            if (!handler) {
                result.notImplemented();
                return;
            }
            try {
                handler(call, result);
            } catch (...) {
                result.error(QStringLiteral("handler-exception"), QStringLiteral("a plug-in handler threw"));
            }
        });
    }

    QVariant await_resume() {
        if (!_reply->ok) {
            if (_reply->error) std::rethrow_exception(_reply->error);
            throw MissingPluginError(_channel, _call.method);
        }
        return std::move(_reply->value);
    }

private:
    QString _channel;
    MethodCall _call;
    std::shared_ptr<Reply> _reply = std::make_shared<Reply>();
};

}  // namespace

struct MethodResult::Shared {
    Completion completion;
    std::atomic_bool done = false;
};

MethodResult::MethodResult(Completion completion) : _shared(std::make_shared<Shared>()) {
    _shared->completion = std::move(completion);
}

void MethodResult::success(const QVariant& value) const {
    if (_shared->done.exchange(true)) return;
    _shared->completion(true, value, nullptr);
}

void MethodResult::error(const QString& code, const QString& message, const QVariant& details) const {
    if (_shared->done.exchange(true)) return;
    _shared->completion(false, {}, std::make_exception_ptr(PlatformError(code, message, details)));
}

void MethodResult::notImplemented() const {
    if (_shared->done.exchange(true)) return;
    _shared->completion(false, {}, nullptr);
}

MethodChannel::MethodChannel(QString name) : _name(std::move(name)) {}

QCoro::Task<QVariant> MethodChannel::invoke(QString method, QVariant arguments) const {
    ReplyAwaiter reply(_name, MethodCall{std::move(method), std::move(arguments)});
    QVariant value = co_await reply;
    co_return value;
}

struct ChannelRegistry::Table {
    struct Entry {
        MethodCallHandler handler;
        const void* owner;
    };
    mutable QMutex mutex;
    QHash<QString, Entry> handlers;
};

ChannelRegistry& ChannelRegistry::instance() {
    static ChannelRegistry registry;
    return registry;
}

ChannelRegistry::Table* ChannelRegistry::table() const {
    static Table table;
    return &table;
}

void ChannelRegistry::setHandler(const QString& channel, MethodCallHandler handler, const void* owner) {
    QMutexLocker lock(&table()->mutex);
    if (handler)
        table()->handlers.insert(channel, {std::move(handler), owner});
    else
        table()->handlers.remove(channel);
}

MethodCallHandler ChannelRegistry::handler(const QString& channel) const {
    QMutexLocker lock(&table()->mutex);
    return table()->handlers.value(channel).handler;
}

void ChannelRegistry::removeHandlers(const void* owner) {
    if (!owner) return;
    QMutexLocker lock(&table()->mutex);
    table()->handlers.removeIf([owner](const auto& entry) { return entry.value().owner == owner; });
}

}  // namespace tessa
