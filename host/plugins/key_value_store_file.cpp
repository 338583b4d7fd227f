/*
 * Converts the key-value store between a map and JSON bytes, and replaces or sets aside its file.
 * decode() and encode() work purely in memory, while writeAtomically() and moveAside() touch the
 * disk and sync the folder after a rename. Failures come back as an empty result or false, with a
 * message where the function takes an error pointer.
 */
#include "key_value_store_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

namespace host::key_value_store_file {

namespace {

// Gives none for booleans, nulls, nested objects and numbers that are not 64-bit integers.
std::optional<QVariant> decodeValue(const QJsonValue& value) {
    if (value.isString()) return QVariant(value.toString());
    if (value.isDouble()) {
        // Integers only; toInteger() refuses fractions and values outside 64 bits.
        constexpr qint64 kNotInteger = std::numeric_limits<qint64>::min();
        const qint64 integer = value.toInteger(kNotInteger);
        // The fallback value is itself a valid integer, so the double tells the two apart. For 1.5
        // toInteger() returns the fallback but the double is 1.5, so it is refused; a stored -2^63
        // matches both and is accepted.
        if (integer == kNotInteger && value.toDouble() != double(kNotInteger)) return std::nullopt;
        return QVariant(integer);
    }
    if (value.isArray()) {
        QStringList list;
        for (const QJsonValue& element : value.toArray()) {
            // One element that is not a string rejects the whole list.
            if (!element.isString()) return std::nullopt;
            list.append(element.toString());
        }
        return QVariant(list);
    }
    return std::nullopt;
}

// A rename is recorded in the folder, so the folder needs its own fsync for the new name to
// survive a power loss.
bool syncDirectory(const QString& directory) {
    const int fd = ::open(QFile::encodeName(directory).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    return synced;
}

}  // namespace

// All or nothing: one unsupported value rejects the file, so a caller never gets a map with keys
// missing.
std::optional<QVariantMap> decode(const QByteArray& bytes, QString* error) {
    QJsonParseError parseError{};
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        *error = QStringLiteral("not JSON (%1 at byte %2)").arg(parseError.errorString()).arg(parseError.offset);
        return std::nullopt;
    }
    if (!document.isObject()) {
        *error = QStringLiteral("not a JSON object");
        return std::nullopt;
    }
    QVariantMap values;
    const QJsonObject object = document.object();
    for (auto it = object.begin(); it != object.end(); ++it) {
        const std::optional<QVariant> value = decodeValue(it.value());
        if (!value) {
            *error = QStringLiteral("the value of \"%1\" is not an integer, a text or a list of texts").arg(it.key());
            return std::nullopt;
        }
        values.insert(it.key(), *value);
    }
    return values;
}

QByteArray encode(const QVariantMap& values) {
    QJsonObject object;
    for (auto it = values.begin(); it != values.end(); ++it) {
        const QVariant& value = it.value();
        switch (value.typeId()) {
            // Matches the qint64 that decodeValue() produces. Integers have to arrive as this type
            // to be written as numbers; types without a case are written as text.
            case QMetaType::LongLong:
                object.insert(it.key(), QJsonValue(value.toLongLong()));
                break;
            case QMetaType::QStringList:
                object.insert(it.key(), QJsonArray::fromStringList(value.toStringList()));
                break;
            default:
                object.insert(it.key(), value.toString());
                break;
        }
    }
    return QJsonDocument(object).toJson(QJsonDocument::Indented);
}

bool writeAtomically(const QString& path, const QByteArray& bytes, QString* error) {
    const QString directory = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(directory)) {
        *error = QStringLiteral("cannot create ") + directory;
        return false;
    }
    // QSaveFile writes a temporary file beside the target, syncs it on commit and renames it.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        *error = file.errorString();
        return false;
    }
    // A short write must not reach commit(), which would put the incomplete content in place of
    // the old file.
    if (file.write(bytes) != bytes.size() || !file.commit()) {
        *error = file.errorString();
        file.cancelWriting();
        return false;
    }
    // The new content is already in place by now, so false here means that the rename may not be
    // durable, not that the old file is still there.
    if (!syncDirectory(directory)) {
        *error = QStringLiteral("cannot sync ") + directory;
        return false;
    }
    return true;
}

QString moveAside(const QString& path) {
    const QString target = path + QStringLiteral(".corrupt-") +
                           QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMddThhmmsszzz"));
    // The UTC time down to the millisecond keeps earlier damaged copies apart, and QFile::rename()
    // refuses to replace an existing file.
    if (!QFile::rename(path, target)) return QString();
    // A failed sync is not reported, since the file has moved and its new path is still the right
    // answer.
    syncDirectory(QFileInfo(path).absolutePath());
    return target;
}

}  // namespace host::key_value_store_file
