#pragma once

#include "toolkit/overlay.h"

namespace app {

// The loading layer. A rebuild asked for while a frame is being produced is put off until right
// after that frame, so it never touches the frame in progress.
class EasyLoadingOverlayEntry : public toolkit::OverlayEntry,
                                public std::enable_shared_from_this<EasyLoadingOverlayEntry> {
public:
    using toolkit::OverlayEntry::OverlayEntry;
    void markNeedsBuild() override;
};

}  // namespace app
