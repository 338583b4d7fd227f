/*
 * Decides from one lstat() whether a folder belongs to this user alone, and can make it first. The
 * tests run from path to type to owner to mode, and the first that fails writes its reason.
 */
#include "private_folder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <cerrno>
#include <cstring>

namespace host {

bool isPrivateFolder(const QString& path, QString* why) {
    if (!QDir::isAbsolutePath(path)) {
        *why = QStringLiteral("'%1' is not an absolute path").arg(path);
        return false;
    }
    struct stat status {};
    if (::lstat(QFile::encodeName(path).constData(), &status) != 0) {
        *why = QStringLiteral("%1: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    if (S_ISLNK(status.st_mode)) {
        *why = QStringLiteral("%1 is a link").arg(path);
        return false;
    }
    if (!S_ISDIR(status.st_mode)) {
        *why = QStringLiteral("%1 is not a folder").arg(path);
        return false;
    }
    if (status.st_uid != ::geteuid()) {
        *why = QStringLiteral("%1 belongs to user %2").arg(path).arg(status.st_uid);
        return false;
    }
    // 077 covers every permission bit of group and others: 0750 leaves 050 and is refused, 0700
    // leaves 0 and passes.
    if ((status.st_mode & 077) != 0) {
        *why = QStringLiteral("others may enter %1 (mode %2)")
                   .arg(path)
                   .arg(status.st_mode & 0777, 3, 8, QLatin1Char('0'));
        return false;
    }
    return true;
}

bool makePrivateFolder(const QString& path, QString* why) {
    // A folder that exists already is no failure here, since the check below judges it. A relative
    // path skips mkdir() and is refused there.
    if (QDir::isAbsolutePath(path) && ::mkdir(QFile::encodeName(path).constData(), 0700) != 0 && errno != EEXIST) {
        *why = QStringLiteral("%1 cannot be made: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    return isPrivateFolder(path, why);
}

}  // namespace host
