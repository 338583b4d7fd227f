#pragma once

#include <QWidget>

namespace app {

class DialogManager {
public:
    // Wraps the application content in the loading overlay's root.
    static QWidget* initLoading(QWidget* content);
};

}  // namespace app
