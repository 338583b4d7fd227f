#include "single_instance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <QThread>
#include <QTimer>
#include <cerrno>
#include <csignal>
#include <cstring>

#include "local_peer.h"
#include "private_folder.h"

namespace host {

namespace {

constexpr auto kSocketName = "tessa-player.socket";
constexpr auto kLockName = "tessa-player.lock";
// Long enough for a player that is just starting to listen, or one that is closing to end.
constexpr int kClaimMilliseconds = 10'000;
constexpr int kAnswerMilliseconds = 5'000;
// What a start has to write its one line in, how many may be served at once, and how often the
// server looks whether it still listens.
constexpr int kLineMilliseconds = 2'000;
constexpr int kMostClients = 32;
constexpr int kWatchMilliseconds = 1'000;
// A player writes its lock file in the instant it makes it: one that stays unreadable (or names a
// process that is gone) for this long, and that no process holds, was left behind.
constexpr int kLeftOverMilliseconds = 1'000;

// One line each way: "open <path>" (percent-encoded: a name may hold a line break) or "raise",
// then "ok".
QByteArray request(const std::optional<QString>& file) {
    return file ? QByteArray("open ") + file->toUtf8().toPercentEncoding("/") + '\n' : QByteArray("raise\n");
}

// Which file a path names: a lock made anew in its place is another file.
struct FileId {
    dev_t device = 0;
    ino_t inode = 0;
    bool operator==(const FileId&) const = default;
};

std::optional<FileId> fileIdOf(const QByteArray& path) {
    struct stat status {};
    if (::lstat(path.constData(), &status) != 0) return std::nullopt;
    return FileId{status.st_dev, status.st_ino};
}

enum class Removal { removed, held, failed };

// Removes the lock file `id` unless a process holds it: a player keeps its lock file open and
// locked (flock) for as long as it runs. Holding the flock while removing keeps two starts from
// removing one after the other, the second one the lock the first has made anew.
Removal removeUnlessHeld(const QString& lockPath, const FileId& id, int* failure) {
    const QByteArray path = QFile::encodeName(lockPath);
    const int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0 && errno == ENOENT) return Removal::removed;
    if (fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return Removal::held;
    }
    // Not opened (a file nobody can read, a link): nobody holds it either.
    Removal removal = Removal::removed;
    if (fileIdOf(path) == id && ::unlink(path.constData()) != 0) {
        *failure = errno;
        removal = errno == ENOENT ? Removal::removed : Removal::failed;
    }
    if (fd >= 0) ::close(fd);
    return removal;
}

QString lockFailure(QLockFile::LockError error) {
    return error == QLockFile::PermissionError ? QStringLiteral("the folder cannot be written")
                                               : QStringLiteral("the folder is full or failing");
}

}  // namespace

SingleInstance::SingleInstance(QString folder, QObject* parent)
    : QObject(parent), _folder(std::move(folder)), _lock(QDir(_folder).filePath(QLatin1String(kLockName))) {
    // Only a lock whose process is gone is stale, however old it is.
    _lock.setStaleLockTime(0);
}

SingleInstance::~SingleInstance() {
    // Its connections go while what counts them is still here.
    _server.reset();
}

QString SingleInstance::defaultFolder() {
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    QString why;
    if (isPrivateFolder(runtime, &why)) return runtime;
    // Unset (su, ssh, some containers) or shared: a folder of this user's own, by a name all its
    // starts find. The temporary folder is shared, so claim() takes it only as it made it.
    QString temporary = QDir::tempPath();
    if (!QDir::isAbsolutePath(temporary)) temporary = QStringLiteral("/tmp");
    return temporary + QStringLiteral("/tessa-player-") + QString::number(::geteuid());
}

SingleInstance::Role SingleInstance::claim(const std::optional<QString>& file, QString* error) {
    QString why;
    if (!makePrivateFolder(_folder, &why)) {
        // Anyone else could hold the lock there, or answer in the player's place.
        *error = QStringLiteral("no private folder for the lock: %1").arg(why);
        return Role::unguarded;
    }
    const QString lockPath = QDir(_folder).filePath(QLatin1String(kLockName));
    const QDeadlineTimer deadline(kClaimMilliseconds);
    // The lock file seen left over, and since when.
    std::optional<std::pair<FileId, QDeadlineTimer>> leftOver;
    qint64 pid = 0;
    while (true) {
        if (_lock.tryLock(0)) {
            listen(error);  // a player that cannot listen still plays; `error` tells why
            return Role::player;
        }
        if (_lock.error() != QLockFile::LockFailedError) {
            // No lock can be made here: playing alone beats not playing.
            *error = QStringLiteral("%1 cannot be made: %2").arg(lockPath, lockFailure(_lock.error()));
            return Role::unguarded;
        }
        // Another player holds the lock: it takes the file, unless it is still starting or
        // already closing; then try again, until it answers or its lock is free.
        if (handOff(file)) return Role::handedOff;
        // A lock that names no process, or one that is gone, but that the lock file could not
        // remove by itself (a read-only folder, a file nobody may read).
        QString host, application;
        pid = 0;
        const bool readable = _lock.getLockInfo(&pid, &host, &application);
        const bool ownerGone = readable && pid > 0 && ::kill(pid_t(pid), 0) != 0 && errno == ESRCH;
        const std::optional<FileId> id = fileIdOf(QFile::encodeName(lockPath));
        if (id && (!readable || ownerGone)) {
            if (!leftOver || leftOver->first != *id) {
                leftOver.emplace(*id, QDeadlineTimer(kLeftOverMilliseconds));
            } else if (leftOver->second.hasExpired()) {
                int failure = 0;
                switch (removeUnlessHeld(lockPath, *id, &failure)) {
                    case Removal::removed:
                        leftOver.reset();
                        continue;
                    case Removal::held:
                        break;
                    case Removal::failed:
                        *error = QStringLiteral("%1 cannot be read or removed: %2")
                                     .arg(lockPath, QString::fromLocal8Bit(std::strerror(failure)));
                        return Role::unguarded;
                }
            }
        } else {
            leftOver.reset();
        }
        if (deadline.hasExpired()) break;
        QThread::msleep(50);
    }
    // The file is opened here rather than lost.
    *error = QStringLiteral("another player (process %1) holds %2 but does not answer").arg(pid).arg(lockPath);
    if (!_foreignAnswer.isEmpty()) *error += QStringLiteral("; ") + _foreignAnswer;
    return Role::unguarded;
}

void SingleInstance::listen(QString* error) {
    const QString path = QDir(_folder).filePath(QLatin1String(kSocketName));
    // A socket file left by a killed player: the lock says nobody listens on it any more.
    QLocalServer::removeServer(path);
    _server = std::make_unique<QLocalServer>();
    _server->setSocketOptions(QLocalServer::UserAccessOption);
    // The server stops listening, and takes its socket away, when a connection cannot be taken
    // (the process out of descriptors); it listens again once it can.
    if (!_watch.isActive()) {
        connect(&_watch, &QTimer::timeout, this, [this] {
            if (_server->isListening()) return;
            const QString why = _server->errorString();
            QString error;
            listen(&error);
            if (!_server->isListening() && !_unreachable) emit unreachable(error.isEmpty() ? why : error);
            _unreachable = !_server->isListening();
        });
        _watch.start(kWatchMilliseconds);
    }
    if (!_server->listen(path)) {
        // The player runs anyway; later starts open their files themselves until it listens.
        *error = QStringLiteral("cannot listen on %1: %2").arg(path, _server->errorString());
        return;
    }
    connect(_server.get(), &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* socket = _server->nextPendingConnection()) {
            // Only this user's starts may hand files to its player, and only so many at once: a
            // start that is turned away tries again.
            if (_clients >= kMostClients || !peerIsThisUser(socket->socketDescriptor())) {
                socket->abort();
                socket->deleteLater();
                continue;
            }
            serve(socket);
        }
    });
}

void SingleInstance::serve(QLocalSocket* socket) {
    ++_clients;
    connect(socket, &QObject::destroyed, this, [this] { --_clients; });
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    const auto drop = [socket] {
        socket->abort();
        socket->deleteLater();
    };
    // Answers a whole line; false while none has come.
    const auto answer = [this, socket, drop] {
        if (!socket->canReadLine()) {
            // A line longer than any path is not a request of ours.
            if (socket->bytesAvailable() > 64 * 1024) drop();
            return false;
        }
        const QByteArray line = socket->readLine().chopped(1);
        if (line == "raise") {
            emit handedOver(QString());
        } else if (line.startsWith("open ") && line.size() > 5) {
            emit handedOver(QString::fromUtf8(QByteArray::fromPercentEncoding(line.mid(5))));
        } else {
            drop();
            return true;
        }
        socket->write("ok\n");
        socket->disconnectFromServer();
        return true;
    };
    connect(socket, &QLocalSocket::readyRead, socket, answer);
    // A start writes its line at once; a client that says nothing only holds a descriptor.
    QTimer::singleShot(kLineMilliseconds, socket, [socket, answer, drop] {
        if (socket->state() == QLocalSocket::ConnectedState && !answer()) drop();
    });
}

bool SingleInstance::handOff(const std::optional<QString>& file) {
    QLocalSocket socket;
    socket.connectToServer(QDir(_folder).filePath(QLatin1String(kSocketName)));
    if (!socket.waitForConnected(1000)) return false;
    // A listener of another user's would get the file and keep it from being opened.
    if (const std::optional<uid_t> user = peerUser(socket.socketDescriptor()); user != ::geteuid()) {
        _foreignAnswer = user ? QStringLiteral("its socket is another user's (%1)").arg(*user)
                              : QStringLiteral("its socket does not say whose it is");
        return false;
    }
    socket.write(request(file));
    if (!socket.waitForBytesWritten(kAnswerMilliseconds)) return false;
    while (!socket.canReadLine())
        if (!socket.waitForReadyRead(kAnswerMilliseconds)) return false;
    return socket.readLine() == "ok\n";
}

}  // namespace host
