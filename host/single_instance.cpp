#include "single_instance.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QThread>

namespace host {

namespace {

constexpr auto kSocketName = "tessa-player.socket";
constexpr auto kLockName = "tessa-player.lock";
// Long enough for a player that is just starting to listen, or one that is closing to end.
constexpr int kClaimMilliseconds = 10'000;
constexpr int kAnswerMilliseconds = 5'000;

// One line each way: "open <path>" (percent-encoded: a name may hold a line break) or "raise",
// then "ok".
QByteArray request(const std::optional<QString>& file) {
    return file ? QByteArray("open ") + file->toUtf8().toPercentEncoding("/") + '\n' : QByteArray("raise\n");
}

}  // namespace

SingleInstance::SingleInstance(QString folder, QObject* parent)
    : QObject(parent), _folder(std::move(folder)), _lock(QDir(_folder).filePath(QLatin1String(kLockName))) {
    // Only a lock whose process is gone is stale, however old it is.
    _lock.setStaleLockTime(0);
}

SingleInstance::~SingleInstance() {
    if (_server) _server->close();
}

QString SingleInstance::defaultFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
}

SingleInstance::Role SingleInstance::claim(const std::optional<QString>& file, QString* error) {
    QDir().mkpath(_folder);
    const QDeadlineTimer deadline(kClaimMilliseconds);
    while (true) {
        if (_lock.tryLock(0)) {
            listen(error);  // a player that cannot listen still plays; `error` tells why
            return Role::player;
        }
        // Another player holds the lock: it takes the file, unless it is still starting or
        // already closing; then try again, until it answers or its lock is free.
        if (handOff(file)) return Role::handedOff;
        if (deadline.hasExpired()) break;
        QThread::msleep(50);
    }
    qint64 pid = 0;
    QString host, application;
    _lock.getLockInfo(&pid, &host, &application);
    *error = QStringLiteral("another player (process %1) holds %2 but does not answer")
                 .arg(pid)
                 .arg(QDir(_folder).filePath(QLatin1String(kLockName)));
    return Role::failed;
}

void SingleInstance::listen(QString* error) {
    const QString path = QDir(_folder).filePath(QLatin1String(kSocketName));
    // A socket file left by a killed player: the lock says nobody listens on it any more.
    QLocalServer::removeServer(path);
    _server = std::make_unique<QLocalServer>();
    _server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!_server->listen(path)) {
        // The player runs anyway; later starts will fail to reach it and say so.
        *error = QStringLiteral("cannot listen on %1: %2").arg(path, _server->errorString());
        return;
    }
    connect(_server.get(), &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* socket = _server->nextPendingConnection()) serve(socket);
    });
}

void SingleInstance::serve(QLocalSocket* socket) {
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QLocalSocket::readyRead, socket, [this, socket] {
        if (!socket->canReadLine()) {
            // A line longer than any path is not a request of ours.
            if (socket->bytesAvailable() > 64 * 1024) socket->abort();
            return;
        }
        const QByteArray line = socket->readLine().chopped(1);
        if (line == "raise") {
            emit handedOver(QString());
        } else if (line.startsWith("open ") && line.size() > 5) {
            emit handedOver(QString::fromUtf8(QByteArray::fromPercentEncoding(line.mid(5))));
        } else {
            socket->abort();
            return;
        }
        socket->write("ok\n");
        socket->disconnectFromServer();
    });
}

bool SingleInstance::handOff(const std::optional<QString>& file) {
    QLocalSocket socket;
    socket.connectToServer(QDir(_folder).filePath(QLatin1String(kSocketName)));
    if (!socket.waitForConnected(1000)) return false;
    socket.write(request(file));
    if (!socket.waitForBytesWritten(kAnswerMilliseconds)) return false;
    while (!socket.canReadLine())
        if (!socket.waitForReadyRead(kAnswerMilliseconds)) return false;
    return socket.readLine() == "ok\n";
}

}  // namespace host
