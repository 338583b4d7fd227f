/*
 * Nine shapes in fixed cells fade on one repeating driver, and a table of phases decides which
 * cells fade together.
 */
#include "zel_loading/src/spinkit/fading_grid.h"

#include <QPainter>

#include "zel_loading/src/spinkit/tweens/delay_tween.h"

namespace app {

namespace {
// Three dots and two gaps fill the 40 box exactly: 3 × 10 + 2 × 5. Changing one size means
// changing the other.
constexpr double kDot = 10.0;
constexpr double kGap = 5.0;
// Rows from top to bottom, columns left to right.
constexpr int kPhase[3][3] = {{1, 1, 2}, {4, 1, 2}, {4, 3, 3}};
}  // namespace

SpinKitFadingGrid::SpinKitFadingGrid(QColor color, double size, BoxShape shape, SpinKitDuration duration,
                                     QWidget* parent)
    : SpinKitWidget(color, size, duration, 1.0, parent), _shape(shape), _controller(makeController(duration)) {
    _controller->repeat();
}

void SpinKitFadingGrid::paintSpinner(QPainter& painter) {
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column) {
            // Phases 1 to 4 become delays of 0, 0.3, 0.6 and 0.9 of a cycle. The range of 0.4 to
            // 0.9 keeps each dot in sight at its faintest.
            const double opacity = DelayTween(0.4, 0.9, 0.3 * (kPhase[row][column] - 1)).evaluate(*_controller);
            painter.save();
            painter.translate(column * (kDot + kGap) + kDot / 2.0, row * (kDot + kGap) + kDot / 2.0);
            spinkit::fillShape(painter, _shape, kDot, spinkit::withOpacity(color(), opacity));
            painter.restore();
        }
    }
}

}  // namespace app
