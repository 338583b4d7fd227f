#include "speech_activity_cache.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCryptographicHash>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <cerrno>
#include <chrono>
#include <cstring>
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

// The size of the entry of `video` that holds `frames` frames, as QDataStream lays it out: magic,
// version, path (its length and UTF-16), size, time, frames, the bits (their length and
// themselves), then the checksum.
qint64 entrySize(const QString& video, qint64 frames) {
    return 4 + 4 + (4 + 2 * qint64(video.size())) + 8 + 8 + 4 + (4 + (frames + 7) / 8) +
           QCryptographicHash::hashLength(kChecksum);
}

struct Descriptor {
    int fd = -1;
    ~Descriptor() {
        if (fd >= 0) ::close(fd);
    }
};

QString lastError() {
    return QString::fromLocal8Bit(std::strerror(errno));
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

std::optional<QByteArray> ActivityCache::read(const QString& video, const FileStamp& stamp,
                                              qint64 longestActivity) const {
    const QByteArray name = QFile::encodeName(fileFor(video));
    // Not through a link, and never waiting on what is not a file (a pipe, a device).
    Descriptor entry{::open(name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC)};
    if (entry.fd < 0) {
        // Nothing this cache writes is a link: whoever put it there, it goes.
        if (errno == ELOOP) ::unlink(name.constData());
        return std::nullopt;
    }
    struct stat status {};
    if (::fstat(entry.fd, &status) != 0 || !S_ISREG(status.st_mode)) return std::nullopt;
    if (longestActivity < 0 || status.st_size > entrySize(video, longestActivity)) return std::nullopt;
    QByteArray bytes(qsizetype(status.st_size), Qt::Uninitialized);
    for (qsizetype done = 0; done < bytes.size();) {
        const ssize_t got = ::read(entry.fd, bytes.data() + done, std::size_t(bytes.size() - done));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return std::nullopt;
        done += got;
    }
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
    if (qint64(frames) > longestActivity || bits.size() != (qsizetype(frames) + 7) / 8) return std::nullopt;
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
    body += QCryptographicHash::hash(body, kChecksum);
    // Written aside in the same folder and renamed over the entry: a reader sees the old entry or
    // the new one, and a link where the entry is gets replaced rather than followed.
    const QByteArray entry = QFile::encodeName(fileFor(video));
    QByteArray aside = entry + ".XXXXXX";
    Descriptor file{::mkstemp(aside.data())};
    if (file.fd < 0) {
        if (error) *error = lastError();
        return false;
    }
    for (qsizetype done = 0; done < body.size();) {
        const ssize_t wrote = ::write(file.fd, body.constData() + done, std::size_t(body.size() - done));
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote <= 0) {
            if (error) *error = wrote < 0 ? lastError() : QStringLiteral("nothing written");
            ::unlink(aside.constData());
            return false;
        }
        done += wrote;
    }
    const int closed = ::close(file.fd);
    file.fd = -1;
    if (closed != 0 || ::rename(aside.constData(), entry.constData()) != 0) {
        if (error) *error = lastError();
        ::unlink(aside.constData());
        return false;
    }
    return true;
}

}  // namespace host::speech_activity
