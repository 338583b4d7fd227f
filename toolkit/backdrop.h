#pragma once

#include <QImage>
#include <QWidget>

namespace toolkit {

// A widget that repaints often over a still background (a spinner over a box) would make every
// widget below it repaint as well. Given a picture of what lies under it, the widget is made
// opaque and paints that picture before its own content, so its updates repaint only itself.
// The picture must match the widget's size; drop the backdrop when what lies below may change.
void setBackdrop(QWidget* widget, const QImage& background);
void clearBackdrop(QWidget* widget);
bool hasBackdrop(const QWidget* widget);

}  // namespace toolkit
