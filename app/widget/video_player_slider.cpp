/*
 * Joins a seek slider and a time text to the player's position. The slider's callbacks, the
 * position listener and the image task write their results into the widget's fields, then call
 * build(), which copies the fields to the two child widgets. A drag changes only the fields; the
 * seek goes out once, on release. The listener is registered under the widget's own pointer, so
 * construction and destruction must stay paired.
 */
#include "widget/video_player_slider.h"

#include <qcoro/qcorofuture.h>
#include <tessa/engine/unawaited.h>
#include <toolkit/colors.h>
#include <toolkit/display_settings.h>

#include <QBuffer>
#include <QFile>
#include <QHBoxLayout>
#include <QImageReader>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>
#include <stdexcept>

#include "player/video_player_utils.h"

namespace app {

const QString VideoPlayerSlider::kProgressIconAsset = QStringLiteral("assets/images/progress_icon.png");

namespace {
constexpr double kTrackHeight = 8.0;
constexpr int kTextGap = 10;
constexpr int kTextSize = 15;

// Whole units of a duration, each truncated.
qint64 wholeMs(std::chrono::microseconds d) {
    return d.count() / 1000;
}
qint64 wholeSeconds(std::chrono::microseconds d) {
    return d.count() / 1000000;
}
}  // namespace

QRectF CustomTrackShape::getPreferredRect(const QRectF& parentBox, QPointF offset,
                                          const toolkit::SliderTheme& sliderTheme, bool) const {
    // Centres the track by splitting the spare height: a box 48 high with a track of 8 puts the
    // top 20 below the offset.
    const double h = sliderTheme.trackHeight.value();
    const double left = offset.x();
    const double top = offset.y() + (parentBox.height() - h) / 2;
    return {left, top, parentBox.width(), h};
}

toolkit::SliderTheme VideoPlayerSlider::theme() {
    toolkit::SliderTheme theme;
    theme.trackHeight = kTrackHeight;
    theme.activeTrackColor = toolkit::colors::lightBlue;
    theme.inactiveTrackColor = toolkit::colors::grey;
    theme.thumbColor = toolkit::colors::lightBlue;
    theme.trackShape = std::make_shared<CustomTrackShape>();
    return theme;
}

QString VideoPlayerSlider::resolveAsset(const QString& assetPath) {
    // The bundle's "assets/" folder is the root of the application's resources.
    static const QString bundleRoot = QStringLiteral("assets/");
    // "assets/images/progress_icon.png" becomes ":/images/progress_icon.png"; a path without the
    // prefix is kept whole.
    const QString inBundle = assetPath.startsWith(bundleRoot) ? assetPath.mid(bundleRoot.size()) : assetPath;
    return QStringLiteral(":/") + inBundle;
}

QCoro::Task<QImage> VideoPlayerSlider::loadImage() {
    QFile file(resolveAsset(kProgressIconAsset));
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("Unable to load asset: " + kProgressIconAsset.toStdString());
    const QByteArray bytes = file.readAll();
    // Decoded off the UI thread; the first frame is the picture.
    QFuture<QImage> decoding = QtConcurrent::run([bytes] {
        // The lambda holds its own QByteArray, so the data stays alive on the worker thread
        // whatever happens to the coroutine.
        QBuffer buffer;
        buffer.setData(bytes);
        QImageReader reader(&buffer);
        return reader.read();
    });
    const QImage image = co_await decoding;
    // QImageReader reports a failed decode as a null image, not an exception, so it is turned into
    // one here.
    if (image.isNull()) throw std::runtime_error("Invalid image data: " + kProgressIconAsset.toStdString());
    co_return image;
}

VideoPlayerSlider::VideoPlayerSlider(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("progressSlider"));
    _slider = new toolkit::Slider(theme(), this);
    _label = new toolkit::TextLine(toolkit::pixelFont(kTextSize), Qt::white, this);
    _label->setObjectName(QStringLiteral("positionText"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(kTextGap);
    row->addWidget(_slider, 1);
    row->addWidget(_label);

    _slider->onChangeStart = [this](double) { _isDragging = true; };
    _slider->onChanged = [this](double v) {
        // Truncated to match the whole seconds of playback: 0.5 of 125 s shows 62 s.
        const auto s = qint64(v * double(wholeSeconds(VideoPlayerUtils::duration())));
        _positionText = VideoPlayerUtils::formatDuration(int(s));
        _sliderValue = v;
        build();
    };
    _slider->onChangeEnd = [this](double v) {
        // Cleared before the seek, so that position reports move the slider again.
        _isDragging = false;
        // Milliseconds keep the seek finer than the text: 0.5 of 125000 ms seeks to 62500 ms.
        const auto ms = qint64(v * double(wholeMs(VideoPlayerUtils::duration())));
        tessa::unawaited(VideoPlayerUtils::seekTo(std::chrono::milliseconds(ms)));
    };

    // Where the open video stands; the text waits for the next whole second.
    if (VideoPlayerUtils::isInitialized()) {
        const qint64 duration = wholeMs(VideoPlayerUtils::duration());
        // A video shorter than a millisecond has no fraction: the slider stays at its start.
        if (duration > 0) _sliderValue = double(wholeMs(VideoPlayerUtils::position())) / double(duration);
    }
    VideoPlayerUtils::positionListener(this, [this](int seconds) { onPosition(seconds); });
    // Without its image the slider stays hidden.
    tessa::unawaited(initImage());
    // Needed even though initImage() also builds: that call is reached only after a successful
    // load, and without this one a failed load would leave the children visible.
    build();
}

VideoPlayerSlider::~VideoPlayerSlider() {
    // The listener captured a plain this, so it must be gone before the object is.
    VideoPlayerUtils::removePositionListener(this);
}

QCoro::Task<> VideoPlayerSlider::initImage() {
    // The widget can be deleted while the load is suspended. loadImage() is static and uses no
    // member, so only the code after the wait needs this guard.
    const QPointer<VideoPlayerSlider> self = this;
    QImage image = co_await loadImage();
    if (!self) co_return;
    _thumbImage = std::move(image);
    build();
}

void VideoPlayerSlider::onPosition(int seconds) {
    // Returns before touching any field, so the text and value under the user's finger survive.
    if (_isDragging) return;
    _positionText = VideoPlayerUtils::formatDuration(seconds);
    // A video under a second long has no fraction: the slider stays at its start.
    const qint64 duration = wholeSeconds(VideoPlayerUtils::duration());
    // Both sides are whole seconds, so the end is reachable: a 90.7 s video counts as 90, and
    // second 90 gives 1.0.
    _sliderValue = duration > 0 ? double(seconds) / double(duration) : 0.0;
    build();
}

void VideoPlayerSlider::build() {
    // Nothing at all until the picture is there.
    const bool shown = _thumbImage.has_value();
    _slider->setVisible(shown);
    _label->setVisible(shown);
    if (!shown) return;
    // Values that arrived while hidden were kept in the fields, so the first visible build shows
    // the latest ones.
    _slider->setValue(_sliderValue);
    if (_label->text() != _positionText) _label->setText(_positionText);
}

}  // namespace app
