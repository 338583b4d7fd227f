#pragma once

#include <qcoro/qcorotask.h>

#include <QByteArray>
#include <QString>
#include <memory>
#include <stdexcept>
#include <vector>

namespace app {

// One entry of a directory listing.
struct DirectoryEntry {
    QString path;
    bool isFile = false;
};

// A failed file operation; the message is its text form, as written on the console.
class FileSystemError : public std::runtime_error {
public:
    explicit FileSystemError(const QString& message, int osError = 0)
        : std::runtime_error(message.toStdString()), _osError(osError) {}

    // The system's error number behind the failure (ENOSPC for a full disk), or 0 when the
    // failure has none.
    int osError() const { return _osError; }

private:
    int _osError;
};

// Opens `path` for reading if it is a regular file, and returns its descriptor (the caller
// closes it), or -1 with errno set. The open never blocks: a FIFO without a writer or a device
// is told by the opened descriptor, not by a name that may change meanwhile; `special` is set
// when the path is there but is no regular file.
int openRegularFile(const QByteArray& path, bool& special);

// The file operations App needs. Each runs off the UI thread and completes on it. Tests put a
// scripted file system in place of the real one.
class FileSystem {
public:
    virtual ~FileSystem() = default;

    // The entries of a directory, not recursive, in the order the system lists them.
    virtual QCoro::Task<std::vector<DirectoryEntry>> list(QString directory) = 0;
    // Copies `source` to `target`, replacing a file there. The target never exists half
    // written: the copy goes to a hidden temporary name in the target's folder, is flushed and
    // then renamed over the target. When source and target already are the same file (same
    // device and inode, through any spelling, symlink or hard link) nothing is copied. Only a
    // regular file is copied: a FIFO or a device is refused without being read. Once the
    // application starts to quit, a copy under way is abandoned (its temporary removed) and
    // fails, so no file lands that the import could no longer remember.
    virtual QCoro::Task<> copy(QString source, QString target) = 0;
    virtual QCoro::Task<bool> exists(QString path) = 0;
    virtual QCoro::Task<> remove(QString path) = 0;
    // Whether `path` names something other than a regular file (a FIFO, a device, a socket, a
    // folder), told from the opened file without ever blocking on it. A path that cannot be
    // opened at all is not special: copying it fails and says why.
    virtual QCoro::Task<bool> isSpecialFile(QString path) = 0;
    // Removes from `directory` the temporaries of copies that a killed process left behind:
    // files of the copy's temporary naming (and of the naming older versions used) that are
    // older than this process and that no copy under way holds. Failures are ignored.
    virtual QCoro::Task<> removeLeftovers(QString directory) = 0;

    static FileSystem& instance();
    // Null restores the real file system.
    static void setInstance(std::unique_ptr<FileSystem> fileSystem);
    static std::unique_ptr<FileSystem> makeReal();
};

}  // namespace app
