/*
 * Wraps a widget in a newly allocated loading root for the caller.
 */
#include "zel_loading/src/custom/dialog_manager.h"

#include "zel_loading/src/widgets/loading.h"

namespace app {

QWidget* DialogManager::initLoading(QWidget* child) {
    return new EasyLoadingRoot(child);
}

}  // namespace app
