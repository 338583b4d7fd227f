#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <optional>

namespace host::speech_activity {

// What tells one state of a file from another: its size and last modification time.
struct FileStamp {
    std::int64_t size = 0;
    std::int64_t modifiedNs = 0;  // nanoseconds since 1970

    bool operator==(const FileStamp&) const = default;
};

// The stamp of the regular file at `path`; none when there is no such file.
std::optional<FileStamp> stampOf(const QString& path);

// The activities already found, one small file per video in a folder of the user's cache, named
// by a hash of the video's absolute path. Each records the video's stamp, so an entry of a
// video that changed since is never taken for the video as it is now.
class ActivityCache {
public:
    explicit ActivityCache(QString folder);
    // $XDG_CACHE_HOME/TessaPlayer/speech-activity
    static QString defaultFolder();

    const QString& folder() const { return _folder; }
    // The cache file of the video at the absolute path `video`.
    QString fileFor(const QString& video) const;

    // The activity recorded for `video` as it is at `stamp`; none when there is none, it was
    // recorded for another state of the file, it holds more than `longestActivity` frames (the
    // most a detection of the video gives), or the entry is damaged or not a regular file. The
    // entry is opened without following a link and without waiting on it, and its size is checked
    // before it is read; an entry that is a link is removed.
    std::optional<QByteArray> read(const QString& video, const FileStamp& stamp, qint64 longestActivity) const;
    // Records the activity of `video` at `stamp`, replacing the entry whole or not at all: a new
    // file in the folder renamed over the entry, so whatever the entry was (a link) is replaced,
    // never written through. Returns false, with the reason in `error`, when it cannot.
    bool write(const QString& video, const FileStamp& stamp, const QByteArray& activity,
               QString* error = nullptr) const;

private:
    QString _folder;
};

}  // namespace host::speech_activity
