#pragma once

#include <QTransform>

namespace app::spinkit {

// The flat image of a turn about the horizontal axis by −a1 degrees followed by a turn about the
// vertical axis by −a2 degrees (no perspective), about the point (cx, cy).
QTransform planeTurn(double a1Degrees, double a2Degrees, double cx, double cy);

// a1 (0 to 180 over the first half, ease-in) and a2 (0 to 180 over the second half, ease-out).
double planeTurnA1(double t);
double planeTurnA2(double t);

}  // namespace app::spinkit
