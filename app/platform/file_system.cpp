#include "platform/file_system.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <tessa/engine/off_thread.h>
#include <unistd.h>

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <cerrno>
#include <cstring>
#include <functional>
#include <variant>

namespace app {

namespace {

// What a worker hands back: a value, or the text of its failure.
template <typename R>
using Outcome = std::variant<R, QString>;

// Runs `work` on a pool thread and completes on the UI thread with its result.
template <typename R>
QCoro::Task<R> offThread(std::function<Outcome<R>()> work) {
    Outcome<R> outcome = co_await tessa::offThread(std::move(work));
    if (auto* error = std::get_if<QString>(&outcome)) throw FileSystemError(*error);
    co_return std::get<R>(std::move(outcome));
}

QString osError(const QString& what, const QString& path, int error) {
    return QStringLiteral("FileSystemException: %1, path = '%2' (OS Error: %3, errno = %4)")
        .arg(what, path, QString::fromLocal8Bit(std::strerror(error)))
        .arg(error);
}

// Closes a descriptor when it goes out of scope.
struct Descriptor {
    int fd = -1;
    ~Descriptor() {
        if (fd >= 0) ::close(fd);
    }
};

bool writeAll(int fd, const char* data, ssize_t size) {
    while (size > 0) {
        const ssize_t written = ::write(fd, data, std::size_t(size));
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += written;
        size -= written;
    }
    return true;
}

// Copies the whole of `in` into `out`: in the kernel when it can, by reading and writing when not.
bool copyContents(int in, int out) {
    bool kernelCopy = true;
    for (;;) {
        if (kernelCopy) {
            const ssize_t copied = ::copy_file_range(in, nullptr, out, nullptr, 1 << 30, 0);
            if (copied > 0) continue;
            if (copied == 0) return true;
            if (errno == EINTR) continue;
            if (errno != EXDEV && errno != ENOSYS && errno != EINVAL && errno != EOPNOTSUPP) return false;
            kernelCopy = false;
        }
        static thread_local std::vector<char> buffer(1 << 20);
        const ssize_t got = ::read(in, buffer.data(), buffer.size());
        if (got == 0) return true;
        if (got < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (!writeAll(out, buffer.data(), got)) return false;
    }
}

Outcome<bool> copyFile(const QString& source, const QString& target) {
    const QByteArray from = QFile::encodeName(source);
    const QByteArray to = QFile::encodeName(target);
    const QString failure = QStringLiteral("Cannot copy file to '%1'").arg(target);

    Descriptor in{::open(from.constData(), O_RDONLY | O_CLOEXEC)};
    if (in.fd < 0) return osError(failure, source, errno);
    struct stat sourceStat {};
    if (::fstat(in.fd, &sourceStat) != 0) return osError(failure, source, errno);
    if (S_ISDIR(sourceStat.st_mode)) return osError(failure, source, EISDIR);

    // Importing a file onto itself: removing or truncating the target would destroy the source.
    struct stat targetStat {};
    if (::stat(to.constData(), &targetStat) == 0 && targetStat.st_dev == sourceStat.st_dev &&
        targetStat.st_ino == sourceStat.st_ino)
        return true;

    const QFileInfo targetInfo(target);
    const QString folder = targetInfo.absolutePath();
    // A hidden name without the listed extensions, so an interrupted copy is never listed.
    QByteArray temporary =
        QFile::encodeName(folder + QStringLiteral("/.") + targetInfo.fileName() + QStringLiteral(".part-XXXXXX"));
    Descriptor out{::mkostemp(temporary.data(), O_CLOEXEC)};
    if (out.fd < 0) return osError(failure, target, errno);
    auto fail = [&](int error) {
        ::unlink(temporary.constData());
        return osError(failure, target, error);
    };
    ::fchmod(out.fd, sourceStat.st_mode & 0777);
    if (!copyContents(in.fd, out.fd)) return fail(errno);
    if (::fsync(out.fd) != 0) return fail(errno);
    if (::close(out.fd) != 0) {
        out.fd = -1;
        return fail(errno);
    }
    out.fd = -1;
    if (::rename(temporary.constData(), to.constData()) != 0) return fail(errno);
    Descriptor dir{::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
    if (dir.fd >= 0) ::fsync(dir.fd);
    return true;
}

class RealFileSystem : public FileSystem {
public:
    QCoro::Task<std::vector<DirectoryEntry>> list(QString directory) override {
        return offThread<std::vector<DirectoryEntry>>([directory]() -> Outcome<std::vector<DirectoryEntry>> {
            if (!QFileInfo(directory).isDir())
                return osError(QStringLiteral("Directory listing failed"), directory, ENOENT);
            std::vector<DirectoryEntry> entries;
            QDirIterator it(directory, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
            while (it.hasNext()) {
                it.next();
                const QFileInfo info = it.fileInfo();
                entries.push_back(DirectoryEntry{info.filePath(), info.isFile()});
            }
            return entries;
        });
    }

    QCoro::Task<> copy(QString source, QString target) override {
        return discard(offThread<bool>([source, target] { return copyFile(source, target); }));
    }

    QCoro::Task<bool> exists(QString path) override {
        return offThread<bool>([path]() -> Outcome<bool> { return QFileInfo::exists(path); });
    }

    QCoro::Task<> remove(QString path) override {
        return discard(offThread<bool>([path]() -> Outcome<bool> {
            if (::unlink(QFile::encodeName(path).constData()) != 0)
                return osError(QStringLiteral("Deletion failed"), path, errno);
            return true;
        }));
    }

private:
    static QCoro::Task<> discard(QCoro::Task<bool> task) { co_await std::move(task); }
};

std::unique_ptr<FileSystem>& current() {
    static std::unique_ptr<FileSystem> fileSystem;
    return fileSystem;
}

}  // namespace

std::unique_ptr<FileSystem> FileSystem::makeReal() {
    return std::make_unique<RealFileSystem>();
}

FileSystem& FileSystem::instance() {
    if (!current()) current() = makeReal();
    return *current();
}

void FileSystem::setInstance(std::unique_ptr<FileSystem> fileSystem) {
    current() = std::move(fileSystem);
}

}  // namespace app
