#pragma once

#include <vector>

#include "zel_loading/src/spinkit/scale_y_widget.h"
#include "zel_loading/src/spinkit/spinkit_widget.h"

namespace app {

// The delay pattern of the wave: which end the wave starts from, or the middle.
enum class SpinKitWaveType { start, end, center };

// A row of bars that stretch and shrink vertically in a wave; 1.25 times as wide as high.
class SpinKitWave : public SpinKitWidget {
public:
    static constexpr SpinKitDuration kDefaultDuration{1200};
    explicit SpinKitWave(QColor color, double size = 40.0, int itemCount = 6,
                         SpinKitWaveType type = SpinKitWaveType::start, SpinKitDuration duration = kDefaultDuration,
                         QWidget* parent = nullptr);

    // The delays of the bars from left to right.
    static std::vector<double> delays(SpinKitWaveType type, int itemCount);

protected:
    void paintSpinner(QPainter& painter) override;

private:
    toolkit::AnimationController* _controller;
    std::vector<ScaleYWidget> _bars;
};

}  // namespace app
