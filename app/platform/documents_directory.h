#pragma once

#include <qcoro/qcorotask.h>

#include <QString>
#include <functional>

namespace app {

// The path of the application's documents directory, from the host's plug-in. Tests put a
// source of their own in its place.
class DocumentsDirectory {
public:
    using Source = std::function<QCoro::Task<QString>()>;

    // Fails (tessa::PlatformError) when the directory cannot be found or made.
    static QCoro::Task<QString> getApplicationDocumentsDirectory();
    // An empty source restores the plug-in.
    static void setSource(Source source);
};

}  // namespace app
