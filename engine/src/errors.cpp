/*
 * Formats the what() text in the base-class initializer and keeps the parts for the accessors.
 * Bases are initialized before members, so the strings are read before they are moved from.
 */
#include "tessa/engine/errors.h"

namespace tessa {

PlatformError::PlatformError(QString code, QString message, QVariant details)
    : std::runtime_error(QStringLiteral("PlatformError(%1, %2)").arg(code, message).toStdString()),
      _code(std::move(code)),
      _message(std::move(message)),
      _details(std::move(details)) {}

// The method fills %1 and the channel %2, the reverse of the parameter order.
MissingPluginError::MissingPluginError(QString channel, QString method)
    : std::runtime_error(QStringLiteral("MissingPluginException(No implementation found for method %1 on channel %2)")
                             .arg(method, channel)
                             .toStdString()),
      _channel(std::move(channel)),
      _method(std::move(method)) {}

}  // namespace tessa
