/*
 * Hands each line to the installed sink, or else writes it to standard output.
 */
#include "platform/console.h"

#include <cstdio>

namespace app {

namespace {
Console::Sink& sink() {
    static Console::Sink current;
    return current;
}
}  // namespace

void Console::writeLine(const QString& line) {
    if (sink()) {
        sink()(line);
        return;
    }
    const QByteArray bytes = line.toUtf8() + '\n';
    // Written by length, so an embedded null character does not cut the line short.
    std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), stdout);
    std::fflush(stdout);
}

void Console::setSink(Sink s) {
    sink() = std::move(s);
}

}  // namespace app
