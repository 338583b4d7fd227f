#include "speech_activity_cache.h"

#include <QCryptographicHash>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QStandardPaths>
#include <chrono>
#include <filesystem>

namespace host::speech_activity {

namespace {

constexpr quint32 kMagic = 0x54535041;  // "TSPA"
// Raised whenever the layout or the meaning of the bytes changes: older entries are then found
// again rather than misread.
// 2: the detector's hang-over taken off the ends of speech.
constexpr quint32 kFormatVersion = 2;
constexpr auto kStreamVersion = QDataStream::Qt_6_0;
constexpr auto kChecksum = QCryptographicHash::Sha256;

// Eight frames a byte, the first in the lowest bit: a two-hour film takes 90 kB.
QByteArray pack(const QByteArray& activity) {
    QByteArray bits((activity.size() + 7) / 8, '\0');
    const char* in = activity.constData();
    char* out = bits.data();
    for (qsizetype i = 0; i < activity.size(); ++i)
        if (in[i]) out[i / 8] = char(out[i / 8] | (1 << (i % 8)));
    return bits;
}

QByteArray unpack(const QByteArray& bits, qsizetype frames) {
    QByteArray activity(frames, '\0');
    const char* in = bits.constData();
    char* out = activity.data();
    for (qsizetype i = 0; i < frames; ++i) out[i] = char((in[i / 8] >> (i % 8)) & 1);
    return activity;
}

}  // namespace

std::optional<FileStamp> stampOf(const QString& path) {
    const std::filesystem::path file(QFile::encodeName(path).toStdString());
    std::error_code error;
    if (!std::filesystem::is_regular_file(file, error)) return std::nullopt;
    const auto size = std::filesystem::file_size(file, error);
    if (error) return std::nullopt;
    const auto modified = std::filesystem::last_write_time(file, error);
    if (error) return std::nullopt;
    const auto sinceUnixEpoch = std::chrono::file_clock::to_sys(modified).time_since_epoch();
    return FileStamp{std::int64_t(size), std::chrono::duration_cast<std::chrono::nanoseconds>(sinceUnixEpoch).count()};
}

ActivityCache::ActivityCache(QString folder) : _folder(std::move(folder)) {}

QString ActivityCache::defaultFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) +
           QStringLiteral("/TessaPlayer/speech-activity");
}

QString ActivityCache::fileFor(const QString& video) const {
    const QByteArray name = QCryptographicHash::hash(video.toUtf8(), QCryptographicHash::Sha256).toHex();
    return _folder + QLatin1Char('/') + QString::fromLatin1(name) + QStringLiteral(".activity");
}

std::optional<QByteArray> ActivityCache::read(const QString& video, const FileStamp& stamp) const {
    QFile file(fileFor(video));
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    const QByteArray bytes = file.readAll();
    const int checksumSize = QCryptographicHash::hashLength(kChecksum);
    if (bytes.size() < checksumSize) return std::nullopt;
    const QByteArray body = bytes.first(bytes.size() - checksumSize);
    if (QCryptographicHash::hash(body, kChecksum) != bytes.last(checksumSize)) return std::nullopt;

    QDataStream in(body);
    in.setVersion(kStreamVersion);
    quint32 magic = 0, version = 0, frames = 0;
    QString path;
    qint64 size = 0, modifiedNs = 0;
    QByteArray bits;
    in >> magic >> version;
    if (in.status() != QDataStream::Ok || magic != kMagic || version != kFormatVersion) return std::nullopt;
    in >> path >> size >> modifiedNs >> frames >> bits;
    if (in.status() != QDataStream::Ok || !in.atEnd()) return std::nullopt;
    if (path != video || FileStamp{size, modifiedNs} != stamp) return std::nullopt;
    if (bits.size() != (qsizetype(frames) + 7) / 8) return std::nullopt;
    return unpack(bits, frames);
}

bool ActivityCache::write(const QString& video, const FileStamp& stamp, const QByteArray& activity,
                          QString* error) const {
    QByteArray body;
    {
        QDataStream out(&body, QIODevice::WriteOnly);
        out.setVersion(kStreamVersion);
        out << kMagic << kFormatVersion << video << qint64(stamp.size) << qint64(stamp.modifiedNs)
            << quint32(activity.size()) << pack(activity);
    }
    if (!QDir().mkpath(_folder)) {
        if (error) *error = QStringLiteral("cannot make the folder");
        return false;
    }
    QSaveFile file(fileFor(video));
    const QByteArray checksum = QCryptographicHash::hash(body, kChecksum);
    if (file.open(QIODevice::WriteOnly) && file.write(body) == body.size() && file.write(checksum) == checksum.size() &&
        file.commit())
        return true;
    if (error) *error = file.errorString();
    return false;
}

}  // namespace host::speech_activity
