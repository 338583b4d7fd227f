/*
 * Rebuilds the loading layer at once between frames, otherwise from a post-frame callback whose
 * weak pointer skips a destroyed layer.
 */
#include "zel_loading/src/widgets/overlay_entry.h"

namespace app {

void EasyLoadingOverlayEntry::markNeedsBuild() {
    if (toolkit::isPersistentCallbacks()) {
        toolkit::addPostFrameCallback([weak = weak_from_this()] {
            if (auto self = weak.lock()) self->toolkit::OverlayEntry::markNeedsBuild();
        });
    } else {
        toolkit::OverlayEntry::markNeedsBuild();
    }
}

}  // namespace app
