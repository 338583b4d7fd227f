/*
 * Keeps the text scaling choice as a dynamic property on a widget, where widgets below it can look
 * it up.
 */
#include "toolkit/display_settings.h"

#include <QApplication>
#include <QVariant>

namespace toolkit {

namespace {
constexpr const char* kTextScalingProperty = "toolkit.textScaling";
constexpr int kDefaultPixelSize = 14;
}  // namespace

DisplaySettings DisplaySettings::of(const QWidget* widget) {
    DisplaySettings settings;
    // The search begins at the widget itself and the nearest setting wins; with none found, or a
    // null widget, scaling stays on.
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        const QVariant value = w->property(kTextScalingProperty);
        if (value.isValid()) {
            settings.textScaling = value.toBool();
            break;
        }
    }
    return settings;
}

void DisplaySettings::applyTo(QWidget* widget) const {
    widget->setProperty(kTextScalingProperty, textScaling);
    if (!textScaling) {
        QFont font = widget->font();
        font.setPixelSize(kDefaultPixelSize);
        widget->setFont(font);
    }
}

QFont pixelFont(int pixelSize, QFont::Weight weight) {
    QFont font = QApplication::font();
    // Setting a pixel size replaces the application font's own size; its family is kept.
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    return font;
}

}  // namespace toolkit
