#pragma once

#include <QWidget>

namespace app {

class DialogManager {
public:
    // Wraps the application content (the navigator with the page and its routes) in a new
    // EasyLoadingRoot, so that the loading layer lies above all of it.
    static QWidget* initLoading(QWidget* child);
};

}  // namespace app
