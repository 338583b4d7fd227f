/*
 * Reads, decodes, encodes and replaces the JSON file behind the key-value store. Reading takes a
 * bounded regular file into memory, and decoding turns its object into a map, dropping single
 * values it cannot represent but failing on a broken document. Encoding and the atomic write go
 * the other way. A damaged file can be renamed aside, which keeps its content. Failures come back
 * as empty or false results, and the functions share no state.
 */
#include "key_value_store_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>

namespace host::key_value_store_file {

namespace {

// Yields just three kinds of value, a text, a 64-bit integer or a list of texts, which are the
// kinds encode writes back in the same form.
std::optional<QVariant> decodeValue(const QJsonValue& value) {
    if (value.isString()) return QVariant(value.toString());
    if (value.isDouble()) {
        // Integers only; toInteger() refuses fractions and values outside 64 bits.
        constexpr qint64 kNotInteger = std::numeric_limits<qint64>::min();
        const qint64 integer = value.toInteger(kNotInteger);
        // The smallest 64-bit integer doubles as the mark for "not an integer", so the double
        // tells the two apart: 1.5 gives the mark but is not -2^63 and is refused, while a stored
        // -9223372036854775808 is kept.
        if (integer == kNotInteger && value.toDouble() != double(kNotInteger)) return std::nullopt;
        return QVariant(integer);
    }
    if (value.isArray()) {
        QStringList list;
        for (const QJsonValue& element : value.toArray()) {
            // One element of another kind refuses the whole list, so a list is never returned
            // shortened.
            if (!element.isString()) return std::nullopt;
            list.append(element.toString());
        }
        return QVariant(list);
    }
    return std::nullopt;
}

// QJsonDocument refuses a whole document for one number beyond the range of a double (1e400), so
// each such number is read as null, which leaves out its own key only. Strings are skipped, so
// their text is never touched.
QByteArray withOutOfRangeNumbersAsNull(const QByteArray& bytes) {
    const auto isNumberPart = [](char c) {
        return (c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.' || c == 'e' || c == 'E';
    };
    QByteArray result;
    result.reserve(bytes.size());
    bool inString = false;
    for (qsizetype i = 0; i < bytes.size();) {
        const char c = bytes[i];
        if (inString || c == '"') {
            // A backslash and the character after it are copied as a pair, so an escaped quote
            // does not end the string, and in "a\\" the last quote does.
            if (inString && c == '\\' && i + 1 < bytes.size()) {
                result.append(bytes.constData() + i, 2);
                i += 2;
                continue;
            }
            if (c == '"') inString = !inString;
            result.append(c);
            ++i;
            continue;
        }
        if (c != '-' && (c < '0' || c > '9')) {
            result.append(c);
            ++i;
            continue;
        }
        qsizetype end = i;
        while (end < bytes.size() && isNumberPart(bytes[end])) ++end;
        double value = 0;
        const char* first = bytes.constData() + i;
        const char* last = bytes.constData() + end;
        const std::from_chars_result read = std::from_chars(first, last, value);
        // Only a run that is one complete number is replaced: 1e400 becomes null, while 1e400- is
        // copied as it is and remains a JSON error.
        if (read.ptr == last && read.ec == std::errc::result_out_of_range)
            result.append("null");
        else
            result.append(first, end - i);
        i = end;
    }
    return result;
}

// The result matters to writeAtomically, which reports it; moveAside ignores it.
bool syncDirectory(const QString& directory) {
    const int fd = ::open(QFile::encodeName(directory).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    return synced;
}

}  // namespace

std::optional<QByteArray> readRegularFile(const QString& path, QString* error) {
    // Looked at before it is opened: opening a FIFO waits for a writer, and a device may do
    // anything on open. The open itself never waits either, and what it opened is checked again.
    const QByteArray name = QFile::encodeName(path);
    struct stat before {};
    // stat follows symbolic links, so a link to a regular file is accepted.
    if (::stat(name.constData(), &before) != 0) {
        *error = QString::fromLocal8Bit(std::strerror(errno));
        return std::nullopt;
    }
    // Applied first to what the path names and then to what was opened, since the path may come to
    // name something else in between.
    const auto refuse = [&](const struct stat& status) {
        if (!S_ISREG(status.st_mode)) {
            *error = QStringLiteral("not a regular file");
            return true;
        }
        if (status.st_size > kMaxFileBytes) {
            *error = QStringLiteral("larger than %1 bytes").arg(kMaxFileBytes);
            return true;
        }
        return false;
    };
    if (refuse(before)) return std::nullopt;
    // O_NOCTTY keeps a terminal that appeared at the path from becoming the controlling one, and
    // O_CLOEXEC keeps the descriptor out of programs started later.
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        *error = QString::fromLocal8Bit(std::strerror(errno));
        return std::nullopt;
    }
    struct stat opened {};
    if (::fstat(fd, &opened) != 0) {
        *error = QString::fromLocal8Bit(std::strerror(errno));
        ::close(fd);
        return std::nullopt;
    }
    if (refuse(opened)) {
        ::close(fd);
        return std::nullopt;
    }
    // One byte more than allowed tells a file that grew since it was looked at.
    QByteArray bytes(qsizetype(opened.st_size) + 1, Qt::Uninitialized);
    qsizetype filled = 0;
    for (;;) {
        if (filled == bytes.size()) {
            // A file of 100 bytes gets a buffer of 101, so the read that finds the end needs no
            // resize. A file that grew doubles the buffer up to the limit plus one byte; filling
            // that last byte proves the file too large, and reading stops.
            if (bytes.size() > kMaxFileBytes) break;
            bytes.resize(std::min<qsizetype>(bytes.size() * 2, kMaxFileBytes + 1));
        }
        const ssize_t got = ::read(fd, bytes.data() + filled, size_t(bytes.size() - filled));
        // A signal that interrupts the read is no failure of the file, so the read is repeated.
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            *error = QString::fromLocal8Bit(std::strerror(errno));
            ::close(fd);
            return std::nullopt;
        }
        if (got == 0) break;
        filled += got;
    }
    ::close(fd);
    if (filled > kMaxFileBytes) {
        *error = QStringLiteral("larger than %1 bytes").arg(kMaxFileBytes);
        return std::nullopt;
    }
    // Drops the spare bytes at the end, which were never initialized.
    bytes.truncate(filled);
    return bytes;
}

std::optional<QVariantMap> decode(const QByteArray& bytes, QString* error, QStringList* leftOut) {
    QJsonParseError parseError{};
    // Numbers must be replaced before parsing, as one of them would otherwise fail the whole
    // document; the null put in their place is then left out by decodeValue.
    const QJsonDocument document = QJsonDocument::fromJson(withOutOfRangeNumbersAsNull(bytes), &parseError);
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
            // The list is optional, so a caller that passes none still gets the remaining values.
            if (leftOut) leftOut->append(it.key());
            continue;
        }
        values.insert(it.key(), *value);
    }
    return values;
}

QByteArray encode(const QVariantMap& values) {
    QJsonObject object;
    for (auto it = values.begin(); it != values.end(); ++it) {
        const QVariant& value = it.value();
        // The exact stored type decides: a qlonglong is written as a number, but a plain int falls
        // to the default and is written as text, so it would be read back as a text.
        switch (value.typeId()) {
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
    // A short write skips the commit, so the file at the path keeps its old content.
    if (file.write(bytes) != bytes.size() || !file.commit()) {
        *error = file.errorString();
        file.cancelWriting();
        return false;
    }
    // By now the rename has happened: false here means that the new content is in place but may
    // not survive a power failure.
    if (!syncDirectory(directory)) {
        *error = QStringLiteral("cannot sync ") + directory;
        return false;
    }
    return true;
}

QString moveAside(const QString& path) {
    // UTC down to the millisecond keeps names from different moments apart and unaffected by clock
    // changes for summer time.
    const QString target = path + QStringLiteral(".corrupt-") +
                           QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMddThhmmsszzz"));
    // QFile::rename does not overwrite an existing file, so a copy set aside earlier under the
    // same name is kept and the call fails instead.
    if (!QFile::rename(path, target)) return QString();
    syncDirectory(QFileInfo(path).absolutePath());
    return target;
}

}  // namespace host::key_value_store_file
