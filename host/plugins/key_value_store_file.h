#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <optional>

namespace host {

// The on-disk form of the key-value store: one JSON object, integers as numbers, texts as
// strings, lists of texts as arrays of strings.
namespace key_value_store_file {

// A settings file is a few kilobytes; anything this large is not one.
inline constexpr qint64 kMaxFileBytes = 16 * 1024 * 1024;

// The bytes of the file at `path`, or none with `error` set when it is not a regular file of at
// most kMaxFileBytes. Whatever else is there (a FIFO, a device) is neither opened nor waited on.
std::optional<QByteArray> readRegularFile(const QString& path, QString* error);

// The values, or none with `error` set when the bytes are not a store file (not a JSON object).
// A value of another kind (a fraction, true, null, a number beyond every range, a list of
// anything but texts) is left out, the rest kept; the keys left out go to `leftOut`.
std::optional<QVariantMap> decode(const QByteArray& bytes, QString* error, QStringList* leftOut = nullptr);
QByteArray encode(const QVariantMap& values);

// Replaces the file at `path` with `bytes` so that a crash at any moment leaves either the
// old or the new content: a temporary file in the same folder, flushed and synced, renamed
// over the old one, then the folder synced so the rename itself is durable.
bool writeAtomically(const QString& path, const QByteArray& bytes, QString* error);

// Renames a damaged file out of the way ("<path>.corrupt-<time>"), never writing into it.
// Returns the new path, or an empty text when the rename failed.
QString moveAside(const QString& path);

}  // namespace key_value_store_file
}  // namespace host
