#pragma once

#include <qcoro/qcorotask.h>

#include <QString>
#include <QVariant>
#include <functional>
#include <memory>

#include "tessa/engine/errors.h"
#include "tessa/engine/export.h"

namespace tessa {

struct MethodCall {
    QString method;
    QVariant arguments;
};

// The reply side of one call. Copyable; the first reply wins, later ones are ignored.
// Replies may be given from any thread and at any later time; the caller always
// receives them on the UI thread, on a later turn of the event loop.
class TESSA_ENGINE_EXPORT MethodResult {
public:
    using Completion = std::function<void(bool ok, QVariant value, std::exception_ptr error)>;

    explicit MethodResult(Completion completion);

    void success(const QVariant& value = {}) const;
    void error(const QString& code, const QString& message, const QVariant& details = {}) const;
    void notImplemented() const;

private:
    struct Shared;
    std::shared_ptr<Shared> _shared;
};

using MethodCallHandler = std::function<void(const MethodCall& call, const MethodResult& result)>;

// The App side of a named channel.
class TESSA_ENGINE_EXPORT MethodChannel {
public:
    explicit MethodChannel(QString name);

    const QString& name() const { return _name; }

    // Sends the call and waits for the reply. Throws PlatformError when the plug-in
    // reports a failure and MissingPluginError when nobody handles the channel or method.
    QCoro::Task<QVariant> invoke(QString method, QVariant arguments = {}) const;

private:
    QString _name;
};

// Process-wide table of channel handlers, filled by the plug-ins' registrars.
class TESSA_ENGINE_EXPORT ChannelRegistry {
public:
    static ChannelRegistry& instance();

    // Installs (or, with an empty handler, removes) the handler of a channel. `owner` tags the
    // handler for removeHandlers().
    void setHandler(const QString& channel, MethodCallHandler handler, const void* owner = nullptr);
    MethodCallHandler handler(const QString& channel) const;
    // Removes every handler installed with this owner (and not replaced since).
    void removeHandlers(const void* owner);

private:
    ChannelRegistry() = default;
    struct Table;
    Table* table() const;
};

}  // namespace tessa
