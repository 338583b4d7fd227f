#pragma once

#include <QFont>
#include <QWidget>

namespace toolkit {

// The display settings a subtree is laid out with. With text scaling off, fonts are sized in
// logical pixels, so the system's text size setting never changes the layout.
struct DisplaySettings {
    bool textScaling = true;

    static DisplaySettings of(const QWidget* widget);
    void applyTo(QWidget* widget) const;
};

// A font of `pixelSize` logical pixels, unaffected by the system's text size.
QFont pixelFont(int pixelSize, QFont::Weight weight = QFont::Normal);

}  // namespace toolkit
