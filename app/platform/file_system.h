#pragma once

#include <qcoro/qcorotask.h>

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
    explicit FileSystemError(const QString& message) : std::runtime_error(message.toStdString()) {}
};

// The file operations App needs. Each runs off the UI thread and completes on it. Tests put a
// scripted file system in place of the real one.
class FileSystem {
public:
    virtual ~FileSystem() = default;

    // The entries of a directory, not recursive, in the order the system lists them.
    virtual QCoro::Task<std::vector<DirectoryEntry>> list(QString directory) = 0;
    // Copies `source` to `target`, replacing a file there. The target never exists half
    // written: the copy goes to a temporary name in the target's folder, is flushed and then
    // renamed over the target. When source and target already are the same file (same device
    // and inode, through any spelling, symlink or hard link) nothing is copied.
    virtual QCoro::Task<> copy(QString source, QString target) = 0;
    virtual QCoro::Task<bool> exists(QString path) = 0;
    virtual QCoro::Task<> remove(QString path) = 0;

    static FileSystem& instance();
    // Null restores the real file system.
    static void setInstance(std::unique_ptr<FileSystem> fileSystem);
    static std::unique_ptr<FileSystem> makeReal();
};

}  // namespace app
