#pragma once

#include <QColor>
#include <QWidget>
#include <chrono>
#include <vector>

#include "toolkit/animation_controller.h"

namespace app {

using SpinKitDuration = std::chrono::milliseconds;

// The shape of the dots or cubes of a spinner that offers both.
enum class BoxShape { rectangle, circle };

// The common part of every spinner: a box `size` high (and `widthFactor` × `size` wide) that paints
// only itself, centred in the widget. Spinners describe themselves for size 40; other sizes scale.
// Its drivers are children of the widget, tick only while it is shown and go with it.
//
// Some spinners draw past their box (a turned diamond, a beating heart). A widget cannot paint
// outside itself, so such a spinner is larger than its box by `overflow()` on every side and its
// size hint includes that margin. The default spinner has none.
class SpinKitWidget : public QWidget {
    Q_OBJECT
public:
    QColor color() const { return _color; }
    // The side of the box (QWidget::size() stays the widget's own).
    double spinnerSize() const { return _size; }
    SpinKitDuration duration() const { return _duration; }
    double overflow() const { return _overflow * _size / kUnit; }
    QSize sizeHint() const override;

    // The spinner's drivers, in the order it made them; tools use them to show chosen moments.
    const std::vector<toolkit::AnimationController*>& controllers() const { return _controllers; }

protected:
    // The lengths every spinner is described in.
    static constexpr double kUnit = 40.0;

    // `overflow`: how far the drawing reaches past the box, in the 40 units.
    SpinKitWidget(QColor color, double size, SpinKitDuration duration, double widthFactor, QWidget* parent,
                  double overflow = 0.0);

    // A driver of this spinner: each tick repaints the spinner, and nothing else.
    toolkit::AnimationController* makeController(SpinKitDuration duration);

    // Paints one frame into the box from (0, 0) to (kUnit × widthFactor, kUnit).
    virtual void paintSpinner(QPainter& painter) = 0;

    void paintEvent(QPaintEvent* event) final;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void setTicking(bool ticking);

    QColor _color;
    double _size;
    SpinKitDuration _duration;
    double _widthFactor;
    double _overflow;
    std::vector<toolkit::AnimationController*> _controllers;
};

namespace spinkit {

// Degrees as the spinners turn them into radians.
constexpr double radians(double degrees) {
    return degrees * 0.0174533;
}

// Turns the painter by an angle in radians (positive: clockwise on screen).
void rotateRadians(QPainter& painter, double angle);

// Quadrant placement: moves the origin to the centre of an element laid out in the square from the
// spinner's centre to its bottom-right corner, after that square is turned about the centre by
// `angle` radians.
void placeInQuadrant(QPainter& painter, double angle);

// The colour at a share of its own opacity.
QColor withOpacity(QColor color, double opacity);

// A filled dot or square of the given side, centred on the origin.
void fillShape(QPainter& painter, BoxShape shape, double side, const QColor& color);

}  // namespace spinkit

}  // namespace app
