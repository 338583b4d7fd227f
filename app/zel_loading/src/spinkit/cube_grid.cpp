/*
 * Nine squares shrink in their cells on one driver, each cell taking its scale from one of five
 * staggered tweens picked by a table.
 */
#include "zel_loading/src/spinkit/cube_grid.h"

#include <QPainter>
#include <array>

#include "toolkit/tween.h"

namespace app {

namespace {
constexpr double kSide = 40.0 / 3.0;

// `_anim1` … `_anim5`: a scale from 1 to 0 over [0.1 k, 0.1 k + 0.5] with ease-in.
double anim(int k, double t) {
    // Built on the first call and then shared by all grids, so painting makes no new tweens.
    static const std::array<toolkit::ChainedTween<double>, 5> anims = [] {
        auto make = [](double begin) {
            return toolkit::curvedTween(
                1.0, 0.0, std::make_shared<toolkit::Interval>(begin, begin + 0.5, toolkit::Curves::easeIn()));
        };
        return std::array{make(0.1), make(0.2), make(0.3), make(0.4), make(0.5)};
    }();
    // k must be 1 to 5, as the index is not checked. At t = 0.6 tween 1 has reached 0, while tween
    // 5, which starts at 0.5, is only a fifth of the way through before easing.
    return anims[k - 1].transform(t);
}

// Rows from top to bottom: (3, 4, 5), (2, 3, 4), (1, 2, 3).
constexpr int kAnimOf[3][3] = {{3, 4, 5}, {2, 3, 4}, {1, 2, 3}};
}  // namespace

SpinKitCubeGrid::SpinKitCubeGrid(QColor color, double size, SpinKitDuration duration, QWidget* parent)
    : SpinKitWidget(color, size, duration, 1.0, parent), _controller(makeController(duration)) {
    _controller->repeat(true);
}

void SpinKitCubeGrid::paintSpinner(QPainter& painter) {
    const double t = _controller->value();
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column) {
            painter.save();
            // With the origin mid-cell the square shrinks towards its own centre; row 0, column 2
            // gives about (33.3, 6.7).
            painter.translate(kSide * column + kSide / 2.0, kSide * row + kSide / 2.0);
            const double scale = anim(kAnimOf[row][column], t);
            spinkit::fillShape(painter, BoxShape::rectangle, kSide * scale, color());
            painter.restore();
        }
    }
}

}  // namespace app
