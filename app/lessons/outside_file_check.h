#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <utility>

namespace app {

// What a file handed over from outside the window (a drop, the command line, a later start's
// file) is, by its name and by what is at its path.
enum class OutsideFile {
    regularFile,
    // The name reached the player with bytes that are not UTF-8: they were replaced, so no file
    // can be found under it.
    nameNotUtf8,
    // A FIFO, a device or a socket: its open or its copy would never end.
    notRegularFile,
    // Nothing the player could import: a folder, nothing at all.
    otherKind,
};

OutsideFile checkOutsideFile(const QString& path);

// Files handed over at once, in the order they are imported: the videos first (the subtitle
// files need one open), then the subtitle files, each group in the order handed; the rest is
// refused, each with what it is.
struct SortedOutsideFiles {
    QStringList videos;
    QStringList subtitleFiles;
    QList<std::pair<QString, OutsideFile>> refused;
};

SortedOutsideFiles sortOutsideFiles(const QStringList& paths);

// One message for the files refused, each with what is wrong with it (a regular file was refused
// for its kind); empty when none was refused.
QString outsideRefusalText(const QList<std::pair<QString, OutsideFile>>& refused);

}  // namespace app
