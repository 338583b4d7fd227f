#include "zel_loading/src/spinkit/folding_cube.h"

#include <QPainter>
#include <cmath>

namespace app {

namespace {
// The drawing goes past the box: the turned squares reach 20√2 ≈ 28.3 from the centre.
constexpr double kOverflow = 9.0;
}  // namespace

namespace {

// `_rotate1` … `_rotate4`: the same weighted sequence over each square's driver.
const toolkit::TweenSequence& rotateSequence() {
    using toolkit::ConstantTween;
    static const toolkit::TweenSequence sequence({
        {std::make_shared<ConstantTween>(-180.0), 10},
        {std::make_shared<toolkit::Tween<double>>(-180.0, 0.0), 15},
        {std::make_shared<ConstantTween>(0.0), 50},
        {std::make_shared<toolkit::ChainedTween<double>>(toolkit::curvedTween(0.0, 180.0, toolkit::Curves::easeIn())),
         15},
        {std::make_shared<ConstantTween>(180.0), 10},
    });
    return sequence;
}

// One square folded by `angle` degrees, in its quadrant (origin at the square's centre).
void paintFoldedSquare(QPainter& painter, double angle, const QColor& color) {
    const double opacity = 1.0 - std::abs(angle) / 180.0;
    if (opacity <= 0.0) return;
    const double fold = std::cos(spinkit::radians(angle));
    if (angle > 0) {
        // About the vertical axis, the left edge (on the centre line) fixed.
        painter.translate(-10.0, 0.0);
        painter.scale(fold, 1.0);
        painter.translate(10.0, 0.0);
    } else {
        // About the horizontal axis, the top edge (on the centre line) fixed.
        painter.translate(0.0, -10.0);
        painter.scale(1.0, fold);
        painter.translate(0.0, 10.0);
    }
    painter.fillRect(QRectF(-10.0, -10.0, 20.0, 20.0), spinkit::withOpacity(color, opacity));
}

}  // namespace

SpinKitFoldingCube::SpinKitFoldingCube(QColor color, double size, SpinKitDuration duration, QWidget* parent)
    : SpinKitWidget(color, size, duration, 1.0, parent, kOverflow),
      _controller1(makeController(duration)),
      _controller2(makeController(duration)),
      _controller3(makeController(duration)),
      _controller4(makeController(duration)),
      _timer2(new QTimer(this)),
      _timer3(new QTimer(this)),
      _timer4(new QTimer(this)) {
    const std::pair<QTimer*, toolkit::AnimationController*> staggered[] = {
        {_timer2, _controller2}, {_timer3, _controller3}, {_timer4, _controller4}};
    int k = 1;
    for (auto [timer, controller] : staggered) {
        timer->setSingleShot(true);
        timer->setTimerType(Qt::PreciseTimer);  // the stagger is the look: keep it exact
        timer->setInterval(_delay * k++);
        QObject::connect(timer, &QTimer::timeout, this, [c = controller] { c->forward(0.0); });
    }
    _controller1->addStatusListener([this](toolkit::AnimationStatus status) {
        if (status == toolkit::AnimationStatus::completed) startStep();
    });
    startStep();
}

void SpinKitFoldingCube::startStep() {
    // The spinner is alive here by construction: the drivers and timers die with it.
    _controller1->forward(0.0);
    _timer2->start();
    _timer3->start();
    _timer4->start();
}

double SpinKitFoldingCube::foldAngle(int k) const {
    const toolkit::AnimationController* controllers[] = {_controller1, _controller2, _controller3, _controller4};
    return rotateSequence().evaluate(*controllers[std::clamp(k, 1, 4) - 1]);
}

void SpinKitFoldingCube::paintSpinner(QPainter& painter) {
    painter.translate(20.0, 20.0);
    spinkit::rotateRadians(painter, -0.7853985);
    painter.translate(-20.0, -20.0);
    // Square 1 with `_rotate2`, 2 with `_rotate3`, 3 with `_rotate4`, 4 with `_rotate1`.
    const int driverOf[4] = {2, 3, 4, 1};
    for (int k = 1; k <= 4; ++k) {
        painter.save();
        spinkit::placeInQuadrant(painter, spinkit::radians(90.0 * (k - 1)));
        paintFoldedSquare(painter, foldAngle(driverOf[k - 1]), color());
        painter.restore();
    }
}

}  // namespace app
