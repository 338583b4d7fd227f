#include "tessa/engine/method_channel.h"

#include <QCoreApplication>
#include <QHash>
#include <QMetaObject>
#include <QMutex>
#include <QPointer>
#include <QThread>
#include <atomic>
#include <coroutine>

#include "tessa/engine/completion.h"

namespace tessa {

namespace {

// Runs `fn` on the UI thread on a later turn of the event loop, whatever thread calls.
template <typename Fn>
void postToUiThread(Fn&& fn) {
    QMetaObject::invokeMethod(QCoreApplication::instance(), std::forward<Fn>(fn), Qt::QueuedConnection);
}

// Runs `fn` at once on the UI thread, or posts it there from any other thread.
template <typename Fn>
void onUiThread(Fn&& fn) {
    const QCoreApplication* application = QCoreApplication::instance();
    if (!application) return;  // shutting down: nobody is left to hear the answer
    if (QThread::currentThread() == application->thread())
        fn();
    else
        postToUiThread(std::forward<Fn>(fn));
}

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
    // The plug-in may answer from any thread; the answer settles on the UI thread, and the
    // caller resumes on a later turn of it.
    Completer<QVariant> reply;
    MethodResult result([reply, channel = _name, method](bool ok, QVariant value, std::exception_ptr error) {
        onUiThread([reply, channel, method, ok, value = std::move(value), error]() mutable {
            if (ok)
                reply.complete(std::move(value));
            else
                reply.fail(error ? error : std::make_exception_ptr(MissingPluginError(channel, method)));
        });
    });
    // The handler is looked up on a later turn, so a call made before the plug-ins are
    // registered (but within the same turn) still reaches them.
    postToUiThread([channel = _name, call = MethodCall{std::move(method), std::move(arguments)}, result]() {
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
    const Future<QVariant> answer = reply.future();
    co_return co_await answer;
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
