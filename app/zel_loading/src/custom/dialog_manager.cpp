#include "zel_loading/src/custom/dialog_manager.h"

#include <QVBoxLayout>

namespace app {

QWidget* DialogManager::initLoading(QWidget* content) {
    // Until the overlay exists the root only holds the content.
    auto* root = new QWidget();
    auto* layout = new QVBoxLayout(root);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(content);
    return root;
}

}  // namespace app
