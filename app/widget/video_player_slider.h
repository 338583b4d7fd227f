#pragma once

#include <qcoro/qcorotask.h>
#include <toolkit/slider.h>
#include <toolkit/text_line.h>

#include <QImage>
#include <QWidget>
#include <optional>

namespace app {

// The slider's track: over the whole width of the slider's box, centred from top to bottom.
class CustomTrackShape : public toolkit::SliderTrackShape {
public:
    QRectF getPreferredRect(const QRectF& parentBox, QPointF offset, const toolkit::SliderTheme& sliderTheme,
                            bool isEnabled = true) const override;
};

// The progress slider with the elapsed time after it. Shows nothing until its thumb picture
// has been decoded; follows the controller's whole seconds except while it is dragged.
class VideoPlayerSlider : public QWidget {
    Q_OBJECT
public:
    static const QString kProgressIconAsset;

    explicit VideoPlayerSlider(QWidget* parent = nullptr);
    ~VideoPlayerSlider() override;

    // The decoded picture of the progress icon asset; fails when it is missing or broken.
    static QCoro::Task<QImage> loadImage();
    // Where an asset path of the bundle lies among the application's resources.
    static QString resolveAsset(const QString& assetPath);
    static toolkit::SliderTheme theme();

    double _sliderValue = 0.0;
    QString _positionText = QStringLiteral("00:00");
    std::optional<QImage> _thumbImage;
    bool _isDragging = false;

    toolkit::Slider* slider() const { return _slider; }
    toolkit::TextLine* positionLabel() const { return _label; }
    void build();

private:
    QCoro::Task<> initImage();
    void onPosition(int seconds);

    toolkit::Slider* _slider;
    toolkit::TextLine* _label;
};

}  // namespace app
