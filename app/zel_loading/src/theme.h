#pragma once

#include <QColor>
#include <QMargins>
#include <chrono>
#include <memory>

#include "zel_loading/src/easy_loading.h"

namespace app {

class EasyLoadingAnimation;

// Every look value of the loading overlay, derived from the settings of the EasyLoading
// singleton. Values are those of the `dark` style, the only one the system uses.
class EasyLoadingTheme {
public:
    static std::chrono::milliseconds animationDuration();
    // A new entry animation object for the animation style.
    static std::shared_ptr<const EasyLoadingAnimation> loadingAnimation();
    static EasyLoadingIndicatorType indicatorType();
    static QColor indicatorColor();
    static QColor backgroundColor();
    // None: the box has no shadow.
    static bool boxShadow() { return false; }
    static double radius();
    static QMargins contentPadding();
    static QMargins textPadding();
    static double fontSize();
    static Qt::Alignment textAlign();
    static double lineWidth();
    static QColor maskColor(EasyLoadingMaskType maskType);
    static bool ignoring(EasyLoadingMaskType maskType);
};

}  // namespace app
