#pragma once

#include <QString>
#include <QVariant>
#include <stdexcept>

#include "tessa/engine/export.h"

namespace tessa {

// A failure reported by a plug-in: a machine-readable code and a human-readable message.
class TESSA_ENGINE_EXPORT PlatformError : public std::runtime_error {
public:
    PlatformError(QString code, QString message, QVariant details = {});

    const QString& code() const { return _code; }
    const QString& message() const { return _message; }
    const QVariant& details() const { return _details; }

private:
    QString _code;
    QString _message;
    QVariant _details;
};

// A call on a channel that no plug-in handles, or a method the handler does not know.
class TESSA_ENGINE_EXPORT MissingPluginError : public std::runtime_error {
public:
    MissingPluginError(QString channel, QString method);

    const QString& channel() const { return _channel; }
    const QString& method() const { return _method; }

private:
    QString _channel;
    QString _method;
};

}  // namespace tessa
