/*
 * Draws a row of bars whose heights follow one sine, each bar reading it at its own delay. The
 * constructor builds one scaled element per delay, all bound to the same driver; each frame then
 * only works out where the bars stand and lets them paint themselves. Heights run between 0.4 and
 * 1 of the box, which is 16 to 40 units.
 */
#include "zel_loading/src/spinkit/wave.h"

#include <QPainter>
#include <algorithm>

#include "zel_loading/src/spinkit/tweens/delay_tween.h"

namespace app {

namespace {
constexpr double kBoxWidth = 50.0;
}  // namespace

// Six bars with start get −1.3, −1.2, −1.1, −1.0, −0.9, −0.8, so the left bar leads. With end they
// fall from −0.7 to −1.2, and with center they are −0.4, −0.6, −0.8, −0.8, −0.6, −0.4.
std::vector<double> SpinKitWave::delays(SpinKitWaveType type, int itemCount) {
    // Two halves: the first built in reverse order, then the second; an odd middle bar sits at −1.
    const int half = itemCount / 2;
    std::vector<double> first, second;
    for (int k = 0; k < half; ++k) {
        switch (type) {
            case SpinKitWaveType::start:
                first.push_back(-1.0 - 0.1 * k - 0.1);
                second.push_back(-1.0 + 0.1 * k);
                break;
            case SpinKitWaveType::end:
                first.push_back(-1.0 + 0.1 * k + 0.1);
                second.push_back(-1.0 - 0.1 * k);
                break;
            case SpinKitWaveType::center:
                first.push_back(-1.0 + 0.2 * k + 0.2);
                second.push_back(-1.0 + 0.2 * k + 0.2);
                break;
        }
    }
    std::vector<double> result(first.rbegin(), first.rend());
    if (itemCount % 2 == 1) result.push_back(-1.0);
    result.insert(result.end(), second.begin(), second.end());
    return result;
}

SpinKitWave::SpinKitWave(QColor color, double size, int itemCount, SpinKitWaveType type, SpinKitDuration duration,
                         QWidget* parent)
    : SpinKitWidget(color, size, duration, 1.25, parent), _controller(makeController(duration)) {
    const QColor barColor = color;
    // There is at least one bar, because paintSpinner divides by the count.
    for (double delay : delays(type, std::max(1, itemCount))) {
        _bars.emplace_back([barColor](QPainter& painter, const QRectF& box) { painter.fillRect(box, barColor); },
                           std::make_shared<DelayTween>(0.4, 1.0, delay), *_controller);
    }
    _controller->repeat();
}

void SpinKitWave::paintSpinner(QPainter& painter) {
    // Equal gaps between the bars and none at the ends.
    const int count = int(_bars.size());
    const double barWidth = 40.0 / count;  // 6 bars: 40/6 each
    // The bars share 40 units and the gaps the other 10: six bars have gaps of 2, while a single
    // bar is 40 wide and starts at 5.
    const double gap = count > 1 ? (kBoxWidth - count * barWidth) / (count - 1) : 0.0;
    const double left = count > 1 ? 0.0 : (kBoxWidth - barWidth) / 2.0;
    for (int i = 0; i < count; ++i) _bars[i].paint(painter, QRectF(left + i * (barWidth + gap), 0.0, barWidth, 40.0));
}

}  // namespace app
