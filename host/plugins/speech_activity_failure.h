#pragma once

#include <QString>
#include <stdexcept>
#include <utility>

namespace host::speech_activity {

// Why an analysis gave no activity: `code` is one of the speech activity channel's error codes
// (tessa/channels/speech_activity.h), `message` says what happened to whom.
class Failure : public std::runtime_error {
public:
    Failure(QString code, const QString& message)
        : std::runtime_error(message.toStdString()), _code(std::move(code)), _message(message) {}

    const QString& code() const { return _code; }
    const QString& message() const { return _message; }

private:
    QString _code;
    QString _message;
};

}  // namespace host::speech_activity
