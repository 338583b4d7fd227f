#pragma once

#include <QLineF>
#include <QPainterPath>

#include "zel_loading/src/spinkit/spinkit_widget.h"

namespace app {

namespace detail {

// An hour glass whose sand has poured by `poured` (0 to 1), drawn into a w × h box.
class HourGlassPaint {
public:
    struct Shapes {
        double strokeWidth;      // the stroke paint's width: the glass's neck gap, never under 3
        QPainterPath outline;    // stroked
        QPainterPath upperSand;  // filled
        QPainterPath lowerSand;  // filled
        QLineF stream;           // stroked
    };
    static Shapes shapes(double w, double h, double poured);

    HourGlassPaint(double poured, QColor color) : _poured(poured), _color(color) {}
    void paint(QPainter& painter, QSizeF size) const;

private:
    double _poured;
    QColor _color;
};

}  // namespace detail

// An hour glass that pours its sand down and then turns over.
class SpinKitPouringHourGlass : public SpinKitWidget {
public:
    static constexpr SpinKitDuration kDefaultDuration{2400};
    explicit SpinKitPouringHourGlass(QColor color, double size = 40.0, SpinKitDuration duration = kDefaultDuration,
                                     QWidget* parent = nullptr);

protected:
    void paintSpinner(QPainter& painter) override;

private:
    toolkit::AnimationController* _controller;
};

}  // namespace app
