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
    // recorded for another state of the file, or the entry is damaged.
    std::optional<QByteArray> read(const QString& video, const FileStamp& stamp) const;
    // Records the activity of `video` at `stamp`, replacing the entry whole or not at all.
    // Returns false, with the reason in `error`, when it cannot.
    bool write(const QString& video, const FileStamp& stamp, const QByteArray& activity,
               QString* error = nullptr) const;

private:
    QString _folder;
};

}  // namespace host::speech_activity
