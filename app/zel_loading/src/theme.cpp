/*
 * Answers questions about look and behaviour from the settings held by the shared EasyLoading
 * instance. Each call reads them anew and keeps no copy, so a changed setting takes effect at the
 * next call. The indicator and background colours are fixed here, and the mask colour comes from
 * the settings only for the custom mask type.
 */
#include "zel_loading/src/theme.h"

#include "zel_loading/src/animations/offset_animation.h"
#include "zel_loading/src/animations/opacity_animation.h"
#include "zel_loading/src/animations/scale_animation.h"

namespace app {

namespace {
const EasyLoading& settings() {
    return EasyLoading::instance();
}
}  // namespace

std::chrono::milliseconds EasyLoadingTheme::animationDuration() {
    return settings().animationDuration;
}

// The built-in styles get a new object on each call, while a configured custom one is shared with
// the settings.
std::shared_ptr<const EasyLoadingAnimation> EasyLoadingTheme::loadingAnimation() {
    switch (settings().animationStyle) {
        case EasyLoadingAnimationStyle::opacity:
            return std::make_shared<OpacityAnimation>();
        case EasyLoadingAnimationStyle::offset:
            return std::make_shared<OffsetAnimation>();
        case EasyLoadingAnimationStyle::scale:
            return std::make_shared<ScaleAnimation>();
        case EasyLoadingAnimationStyle::custom:
            // Without a configured object the box simply fades.
            if (settings().customAnimation) return settings().customAnimation;
            return std::make_shared<OpacityAnimation>();
    }
    // Reached only when the stored style matches none of the cases above.
    return std::make_shared<OpacityAnimation>();
}

EasyLoadingIndicatorType EasyLoadingTheme::indicatorType() {
    return settings().indicatorType;
}

QColor EasyLoadingTheme::indicatorColor() {
    return QColor(255, 255, 255);
}

// Black at 90% opacity, whatever the settings say.
QColor EasyLoadingTheme::backgroundColor() {
    QColor color(0, 0, 0);
    color.setAlphaF(0.9);
    return color;
}

double EasyLoadingTheme::radius() {
    return settings().radius;
}
QMargins EasyLoadingTheme::contentPadding() {
    return settings().contentPadding;
}
QMargins EasyLoadingTheme::textPadding() {
    return settings().textPadding;
}
double EasyLoadingTheme::fontSize() {
    return settings().fontSize;
}
Qt::Alignment EasyLoadingTheme::textAlign() {
    return settings().textAlign;
}
double EasyLoadingTheme::lineWidth() {
    return settings().lineWidth;
}

QColor EasyLoadingTheme::maskColor(EasyLoadingMaskType maskType) {
    switch (maskType) {
        case EasyLoadingMaskType::black: {
            QColor color(0, 0, 0);
            color.setAlphaF(0.5);
            return color;
        }
        case EasyLoadingMaskType::custom:
            return settings().maskColor;
        // Both give a fully transparent mask; ignoring() is what tells them apart.
        case EasyLoadingMaskType::none:
        case EasyLoadingMaskType::clear:
            break;
    }
    return QColor(0, 0, 0, 0);
}

// True for none alone: clear is just as invisible but returns false here.
bool EasyLoadingTheme::ignoring(EasyLoadingMaskType maskType) {
    return maskType == EasyLoadingMaskType::none;
}

}  // namespace app
