/*
 * A circle grows from the centre and fades on one repeating driver, with a single eased value
 * behind both.
 */
#include "zel_loading/src/spinkit/pulse.h"

#include <QPainter>

#include "toolkit/curves.h"

namespace app {

SpinKitPulse::SpinKitPulse(QColor color, double size, SpinKitDuration duration, QWidget* parent)
    : SpinKitWidget(color, size, duration, 1.0, parent), _controller(makeController(duration)) {
    _controller->repeat();
}

void SpinKitPulse::paintSpinner(QPainter& painter) {
    const double v = toolkit::Curves::easeInOut()->transform(_controller->value());
    painter.translate(20.0, 20.0);
    // At v = 0.5 the circle is 20 wide and half opaque. At v = 1 it is full size but invisible,
    // which hides the jump back to nothing.
    spinkit::fillShape(painter, BoxShape::circle, 40.0 * v, spinkit::withOpacity(color(), 1.0 - v));
}

}  // namespace app
