#pragma once

#include <QPixmap>
#include <QWidget>
#include <functional>

class QPainter;

namespace toolkit {

// A widget's picture kept between paints: drawn anew only after invalidate() (or a change of
// size), otherwise copied. Repaints forced by what lies beneath the widget stay cheap.
class PaintCache {
public:
    void invalidate() { _valid = false; }
    // Paints `widget` from the cache, first drawing the cache with `draw` when it is stale.
    void paint(QWidget* widget, const std::function<void(QPainter&)>& draw);
    // How often the picture was drawn anew.
    int renderCount() const { return _renderCount; }

private:
    QPixmap _picture;
    bool _valid = false;
    int _renderCount = 0;
};

}  // namespace toolkit
