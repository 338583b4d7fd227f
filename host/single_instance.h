#pragma once

#include <QLocalServer>
#include <QLockFile>
#include <QObject>
#include <QString>
#include <QTimer>
#include <memory>
#include <optional>

namespace host {

// One player per user: each writes the whole settings file from its own copy, so a second one
// would lose the first one's remembered cues. The first start holds a lock and listens on a
// local socket in the runtime directory; a later start hands its file (if any) over the socket
// and ends. A lock nobody holds any more (its player was killed, or it cannot be read) is taken
// over. Where no lock can be had, the player plays without the guard rather than not at all.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    enum class Role {
        player,     // this process is the player, and later starts will find it
        unguarded,  // this process plays, without the guard; `error` says why
        handedOff,  // a running player took the file, or was raised
    };

    // `folder` holds the lock and the socket: a folder of this user's only (claim() makes it, and
    // plays without the guard in a folder anyone else may enter).
    explicit SingleInstance(QString folder, QObject* parent = nullptr);
    ~SingleInstance() override;

    // Becomes the player, or hands `file` (absolute) to the one there is. Blocks for at most a
    // few seconds, before any window is shown. `error` says why it plays without the guard, or
    // why the player cannot be reached by later starts.
    Role claim(const std::optional<QString>& file, QString* error);

    // $XDG_RUNTIME_DIR when it is private, else a folder of this user's in the temporary folder.
    static QString defaultFolder();

signals:
    // A later start asked for the window, with the file it was given (empty when none).
    void handedOver(const QString& file);
    // The player stopped listening and cannot listen again for now: later starts open their
    // files themselves. Once per outage.
    void unreachable(const QString& why);

private:
    void listen(QString* error);
    bool handOff(const std::optional<QString>& file);
    void serve(class QLocalSocket* socket);

    QString _folder;
    QLockFile _lock;
    std::unique_ptr<QLocalServer> _server;
    QString _foreignAnswer;  // why a socket found was not this user's player
    QTimer _watch;
    bool _unreachable = false;
    int _clients = 0;  // being served
};

}  // namespace host
