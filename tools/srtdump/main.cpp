// srtdump FILE: checks a subtitle file with the player's own parser. Prints one line per
// cue in its text form (line feeds inside a cue written as \n) and exits with 0, or prints
// the failure on standard error and exits with 1.
#include <QByteArray>
#include <QFile>
#include <QString>
#include <cstdio>

#include "subtitles/srt_parser.h"

int main(int argc, char* argv[]) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: srtdump FILE\n");
        return 2;
    }
    QFile file(QString::fromLocal8Bit(argv[1]));
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "srtdump: cannot read %s: %s\n", argv[1], qPrintable(file.errorString()));
        return 1;
    }
    const QByteArray bytes = file.readAll();
    try {
        const auto subtitles = app::parseSrt(std::string_view(bytes.constData(), bytes.size()));
        for (const app::Subtitle& subtitle : subtitles) {
            QByteArray line = subtitle.toString().toUtf8();
            line.replace('\n', "\\n");
            line.append('\n');
            std::fwrite(line.constData(), 1, line.size(), stdout);
        }
    } catch (const app::SrtParseError& error) {
        std::fprintf(stderr, "srtdump: %s: %s\n", argv[1], error.what());
        return 1;
    }
    return std::fflush(stdout) == 0 ? 0 : 1;
}
