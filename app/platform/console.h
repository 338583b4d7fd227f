#pragma once

#include <QString>
#include <functional>

namespace app {

// The diagnostic console: each line goes to standard output as UTF-8 and is flushed at once.
// Tests put a sink of their own in its place.
class Console {
public:
    using Sink = std::function<void(const QString& line)>;

    static void writeLine(const QString& line);
    // An empty sink restores standard output.
    static void setSink(Sink sink);
};

}  // namespace app
