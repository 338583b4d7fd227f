/*
 * Packs a file record into a variant map and takes paths apart as plain text, without touching the
 * disk.
 */
#include "lessons/file_data_model.h"

namespace app {

QVariantMap FileDataModel::toJson() const {
    return QVariantMap{{QStringLiteral("fileName"), fileName},
                       {QStringLiteral("videoName"), videoName},
                       {QStringLiteral("srtName"), srtName ? QVariant(*srtName) : QVariant()}};
}

QString baseName(const QString& path) {
    const QString name = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // No dot gives -1 and ".srt" gives 0; both keep the whole name.
    return dot <= 0 ? name : name.left(dot);
}

bool hasExtension(const QString& path, const QString& extension) {
    return path.endsWith(extension, Qt::CaseInsensitive);
}

}  // namespace app
