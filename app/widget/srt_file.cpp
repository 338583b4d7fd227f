#include "widget/srt_file.h"

#include <tessa/engine/off_thread.h>

#include <QFile>

#include "widget/srt_parser.h"

namespace app {

namespace {

SrtParseError tooLarge(const QString& path) {
    return SrtParseError(0, "subtitle file too large (over " + std::to_string(kMaxSubtitleFileSize / (1024 * 1024)) +
                                " MiB): " + path.toStdString());
}

std::vector<Subtitle> readAndParse(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        throw SrtParseError(0, "cannot read " + path.toStdString() + ": " + file.errorString().toStdString());
    // A file picked by mistake may be huge: refuse it before reading it. The parse reads at
    // most one byte past the limit, which also catches a file that grows, or one whose size
    // the system does not tell.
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
