#pragma once

#include <qcoro/qcorotask.h>

#include <QString>
#include <functional>
#include <optional>

namespace app {

// The file-open dialog: one existing file whose name ends in the given extension, no title
// text. The result is the chosen file's full path, or none when the user cancels. Tests put a
// source of their own in its place.
class FilePicker {
public:
    using Source = std::function<QCoro::Task<std::optional<QString>>(QString extension)>;

    static QCoro::Task<std::optional<QString>> pickFile(QString extension);
    // An empty source restores the dialog.
    static void setSource(Source source);
};

}  // namespace app
