#include "subtitles/srt_file.h"

#include <tessa/engine/off_thread.h>
#include <unistd.h>

#include <QFile>
#include <cerrno>
#include <cstring>

#include "platform/file_system.h"

namespace app {

namespace {

SubtitleFileRefused tooLarge(const QString& path) {
    return SubtitleFileRefused(SubtitleFileRefused::Reason::tooLarge,
                               "subtitle file too large (over " + std::to_string(kMaxSubtitleFileSize / (1024 * 1024)) +
                                   " MiB): " + path.toStdString());
}

SubtitleFileRefused cannotRead(const QString& path, const std::string& why) {
    return SubtitleFileRefused(SubtitleFileRefused::Reason::cannotOpen,
                               "cannot read " + path.toStdString() + ": " + why);
}

// Opens `path` for reading if it is a regular file. The open does not block: a FIFO without a
// writer would hold the pool thread, and the process with it, for good.
int openRegular(const QString& path) {
    bool special = false;
    const int fd = openRegularFile(QFile::encodeName(path), special);
    if (special)
        throw SubtitleFileRefused(SubtitleFileRefused::Reason::notRegularFile,
                                  "not a regular file: " + path.toStdString());
    if (fd < 0) throw cannotRead(path, std::strerror(errno));
    return fd;
}

std::vector<Subtitle> readAndParse(const QString& path) {
    const int fd = openRegular(path);
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly | QIODevice::Unbuffered, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        throw cannotRead(path, file.errorString().toStdString());
    }
    // A file picked by mistake may be huge: refuse it before reading it. The parse reads at
    // most one byte past the limit, which also catches a file that grows meanwhile.
    if (file.size() > kMaxSubtitleFileSize) throw tooLarge(path);
    try {
        return parseSrt(file, path, kMaxSubtitleFileSize);
    } catch (const SrtSourceTooLarge&) {
        throw tooLarge(path);
    }
}

}  // namespace

// The read and the parse run on a pool thread; a large file never stalls the window.
QCoro::Task<std::vector<Subtitle>> parseSrtFile(QString path) {
    return tessa::offThread([path = std::move(path)] { return readAndParse(path); });
}

}  // namespace app
