#include "zel_loading/src/widgets/loading.h"

#include <QVBoxLayout>

#include "toolkit/overlay.h"
#include "zel_loading/src/easy_loading.h"
#include "zel_loading/src/widgets/container.h"
#include "zel_loading/src/widgets/overlay_entry.h"

namespace app {

EasyLoadingRoot::EasyLoadingRoot(QWidget* child, QWidget* parent) : QWidget(parent), _child(child) {
    // The loading layer shows the current container, or nothing.
    _overlayEntryField = std::make_shared<EasyLoadingOverlayEntry>(
        []() -> toolkit::ViewPtr { return EasyLoading::instance()._container; });
    // The singleton reaches the layer from now on.
    EasyLoading::instance()._overlayEntry = _overlayEntryField;

    // Build: a surface holding the stack of the content and the loading layer.
    setAttribute(Qt::WA_StyledBackground, false);
    const toolkit::ViewPtr childView = toolkit::viewOfWidget(child);
    auto contentEntry = std::make_shared<toolkit::OverlayEntry>([childView] { return childView; });
    _overlay = new toolkit::Overlay({contentEntry, _overlayEntryField}, this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(_overlay);
}

}  // namespace app
