#pragma once

#include <QString>
#include <functional>

namespace app {

// The system clipboard; tests put a sink of their own in its place.
class Clipboard {
public:
    using Sink = std::function<void(const QString& text)>;

    static void setText(const QString& text);
    // An empty sink restores the system clipboard.
    static void setSink(Sink sink);
};

}  // namespace app
