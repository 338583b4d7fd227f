#include "platform/file_system.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <tessa/engine/off_thread.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QRegularExpression>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <functional>
#include <mutex>
#include <utility>
#include <variant>

namespace app {

namespace {

// A worker's failure: its text form and the system's error number (0 when there is none).
struct Failure {
    QString message;
    int error = 0;
};

// What a worker hands back: a value, or its failure.
template <typename R>
using Outcome = std::variant<R, Failure>;

// Runs `work` on a pool thread and completes on the UI thread with its result.
template <typename R>
QCoro::Task<R> offThread(std::function<Outcome<R>()> work) {
    Outcome<R> outcome = co_await tessa::offThread(std::move(work));
    if (auto* failure = std::get_if<Failure>(&outcome)) throw FileSystemError(failure->message, failure->error);
    co_return std::get<R>(std::move(outcome));
}

Failure osError(const QString& what, const QString& path, int error) {
    return {QStringLiteral("FileSystemException: %1, path = '%2' (OS Error: %3, errno = %4)")
                .arg(what, path, QString::fromLocal8Bit(std::strerror(error)))
                .arg(error),
            error};
}

Failure notRegular(const QString& what, const QString& path) {
    return {QStringLiteral("FileSystemException: %1, path = '%2' (not a regular file)").arg(what, path)};
}

// Closes a descriptor when it goes out of scope.
struct Descriptor {
    int fd = -1;
    ~Descriptor() {
        if (fd >= 0) ::close(fd);
    }
};

// The copy's temporary: hidden, of bounded length whatever the file's name, and never ending
// in a listed extension. Names of the older form ".NAME.part-XXXXXX" are still recognised as
// leftovers.
constexpr char kTemporaryPrefix[] = ".tessa-import-";

bool isLeftoverName(const QString& name) {
    static const QRegularExpression ours(QStringLiteral("^\\.tessa-import-[A-Za-z0-9]{6}$"));
    static const QRegularExpression older(QStringLiteral("^\\..+\\.part-[A-Za-z0-9]{6}$"),
                                          QRegularExpression::DotMatchesEverythingOption);
    return ours.match(name).hasMatch() || older.match(name).hasMatch();
}

// When App was loaded: right after the process started, before any copy of its own.
const timespec kProcessStart = [] {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return now;
}();

bool before(const timespec& a, const timespec& b) {
    return a.tv_sec < b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec < b.tv_nsec);
}

// Set once the application starts to quit. A copy looks at it between chunks, and lands its
// file only while holding `landing`, so once the flag is set no copy lands any more.
std::atomic<bool> quitting{false};
std::mutex landing;

void startQuitting() {
    const std::lock_guard<std::mutex> lock(landing);
    quitting = true;
}

}  // namespace

int openRegularFile(const QByteArray& path, bool& special) {
    special = false;
    Descriptor file{::open(path.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)};
    if (file.fd < 0) return -1;
    struct stat info {};
    if (::fstat(file.fd, &info) != 0) return -1;
    if (!S_ISREG(info.st_mode)) {
        special = true;
        errno = EINVAL;
        return -1;
    }
    const int flags = ::fcntl(file.fd, F_GETFL);
    if (flags < 0 || ::fcntl(file.fd, F_SETFL, flags & ~O_NONBLOCK) != 0) return -1;
    return std::exchange(file.fd, -1);
}

namespace {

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

// Copies the whole of `in` into `out`, a chunk at a time so that a quit is seen soon: in the
// kernel when it can, by reading and writing when not. 0, or the error number.
int copyContents(int in, int out) {
    constexpr std::size_t kChunk = 8 << 20;
    bool kernelCopy = true;
    std::vector<char> buffer;
    for (;;) {
        if (quitting) return ECANCELED;
        if (kernelCopy) {
            const ssize_t copied = ::copy_file_range(in, nullptr, out, nullptr, kChunk, 0);
            if (copied > 0) continue;
            if (copied == 0) return 0;
            if (errno == EINTR) continue;
            if (errno != EXDEV && errno != ENOSYS && errno != EINVAL && errno != EOPNOTSUPP) return errno;
            kernelCopy = false;
        }
        if (buffer.empty()) buffer.resize(1 << 20);
        const ssize_t got = ::read(in, buffer.data(), buffer.size());
        if (got == 0) return 0;
        if (got < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        if (!writeAll(out, buffer.data(), got)) return errno;
    }
}

Outcome<bool> copyFile(const QString& source, const QString& target) {
    const QByteArray from = QFile::encodeName(source);
    const QByteArray to = QFile::encodeName(target);
    const QString failure = QStringLiteral("Cannot copy file to '%1'").arg(target);
    if (quitting) return osError(failure, target, ECANCELED);

    bool special = false;
    Descriptor in{openRegularFile(from, special)};
    if (special) return notRegular(failure, source);
    if (in.fd < 0) return osError(failure, source, errno);
    struct stat sourceStat {};
    if (::fstat(in.fd, &sourceStat) != 0) return osError(failure, source, errno);

    // Importing a file onto itself: removing or truncating the target would destroy the source.
    struct stat targetStat {};
    if (::stat(to.constData(), &targetStat) == 0 && targetStat.st_dev == sourceStat.st_dev &&
        targetStat.st_ino == sourceStat.st_ino)
        return true;

    const QString folder = QFileInfo(target).absolutePath();
    QByteArray temporary = QFile::encodeName(folder + QLatin1Char('/')) + kTemporaryPrefix + "XXXXXX";
    Descriptor out{::mkostemp(temporary.data(), O_CLOEXEC)};
    if (out.fd < 0) return osError(failure, target, errno);
    // Held while it is written: another player's clean-up at its start leaves it alone.
    ::flock(out.fd, LOCK_EX | LOCK_NB);
    auto fail = [&](int error) {
        ::unlink(temporary.constData());
        return osError(failure, target, error);
    };
    ::fchmod(out.fd, sourceStat.st_mode & 0777);
    if (const int error = copyContents(in.fd, out.fd)) return fail(error);
    if (::fsync(out.fd) != 0) return fail(errno);
    if (::close(out.fd) != 0) {
        out.fd = -1;
        return fail(errno);
    }
    out.fd = -1;
    {
        const std::lock_guard<std::mutex> lock(landing);
        if (quitting) return fail(ECANCELED);
        if (::rename(temporary.constData(), to.constData()) != 0) return fail(errno);
    }
    Descriptor dir{::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
    if (dir.fd >= 0) ::fsync(dir.fd);
    return true;
}

Outcome<bool> isSpecial(const QString& path) {
    bool special = false;
    const Descriptor file{openRegularFile(QFile::encodeName(path), special)};
    return special;
}

Outcome<bool> removeLeftoversIn(const QString& directory) {
    const QStringList names = QDir(directory).entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks);
    for (const QString& name : names) {
        if (!isLeftoverName(name)) continue;
        const QByteArray path = QFile::encodeName(directory + QLatin1Char('/') + name);
        const Descriptor file{::open(path.constData(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC)};
        struct stat info {};
        if (file.fd < 0 || ::fstat(file.fd, &info) != 0 || !S_ISREG(info.st_mode)) continue;
        // Younger than this process: another player may be writing it right now.
        if (!before(info.st_mtim, kProcessStart)) continue;
        // A copy under way holds its temporary locked.
        if (::flock(file.fd, LOCK_EX | LOCK_NB) != 0) continue;
        ::unlink(path.constData());
    }
    return true;
}

class RealFileSystem : public FileSystem {
public:
    RealFileSystem() {
        if (QCoreApplication* application = QCoreApplication::instance())
            QObject::connect(application, &QCoreApplication::aboutToQuit, application, &startQuitting);
    }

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

    QCoro::Task<bool> isSpecialFile(QString path) override {
        return offThread<bool>([path] { return isSpecial(path); });
    }

    QCoro::Task<> removeLeftovers(QString directory) override {
        return discard(offThread<bool>([directory] { return removeLeftoversIn(directory); }));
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
