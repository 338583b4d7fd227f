#pragma once

#include <QImage>
#include <QTransform>

#include "zel_loading/src/spinkit/spinkit_widget.h"

namespace app {

// A diamond of four squares that fade in and out in turn.
class SpinKitFadingCube : public SpinKitWidget {
public:
    static constexpr SpinKitDuration kDefaultDuration{2400};
    explicit SpinKitFadingCube(QColor color, double size = 40.0, SpinKitDuration duration = kDefaultDuration,
                               QWidget* parent = nullptr);

protected:
    void paintSpinner(QPainter& painter) override;

private:
    toolkit::AnimationController* _controller;
    // Each square drawn once at full opacity, for the transform, pixel ratio and colour in force.
    QImage _layers[4];
    QTransform _layerTransform;
    qreal _layerPixelRatio = 0.0;
    QColor _layerColor;
};

}  // namespace app
