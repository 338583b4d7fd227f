#pragma once

#include <QString>
#include <QVariantMap>
#include <optional>

namespace app {

// One file found in the documents directory.
struct FileDataModel {
    QString fileName;                // the base name
    QString videoName;               // the full path (for subtitle files too)
    std::optional<QString> srtName;  // declared, never set

    // "fileName", "videoName" and "srtName" with the three values (an unset srtName is null).
    QVariantMap toJson() const;
};

// A file name without its directory and without its last extension ("/x/a.b.MP4" gives "a.b";
// a leading dot does not start an extension).
QString baseName(const QString& path);

// Whether `path` ends in `extension` in any letter case: "lesson.mp4" is a video as much as
// "lesson.MP4" is.
bool hasExtension(const QString& path, const QString& extension);

}  // namespace app
