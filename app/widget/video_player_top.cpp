#include "widget/video_player_top.h"

#include <tessa/engine/unawaited.h>
#include <toolkit/display_settings.h>
#include <toolkit/icon_button.h>
#include <toolkit/opacity_fade.h>

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>

#include "platform/system_chrome.h"
#include "player/lock_state.h"

namespace app {

QWidget* VideoPlayerTop::createWidget() const {
    return new detail::VideoPlayerTopState(this);
}

namespace detail {

namespace {

const QColor kShade(0, 0, 0, 0xB2);  // black at 70 %

// The strip's picture: a gradient from the shade at one edge to nothing at the other.
class Strip : public QWidget {
public:
    Strip(bool shadeAtTop, QWidget* parent) : QWidget(parent), _shadeAtTop(shadeAtTop) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        QLinearGradient gradient(0, 0, 0, height());
        gradient.setColorAt(_shadeAtTop ? 0 : 1, kShade);
        gradient.setColorAt(_shadeAtTop ? 1 : 0, Qt::transparent);
        painter.fillRect(rect(), gradient);
    }

private:
    bool _shadeAtTop;
};

}  // namespace

VideoPlayerBarState::VideoPlayerBarState(std::function<void(bool)>& opacityCallback, Edge edge)
    : _opacity(lockState ? 0.0 : 1.0), _edge(edge) {
    _strip = new Strip(edge == Edge::top, this);
    _strip->setObjectName(QStringLiteral("strip"));
    _row = new QHBoxLayout(_strip);
    _row->setContentsMargins(0, 0, 0, 0);
    _row->setSpacing(0);
    _fade = new toolkit::OpacityFade(_strip, _opacity, std::chrono::milliseconds(kFadeMs));
    // The bar object outlives this state: a later state replaces the callback, and a call that
    // comes after this state is gone reaches nothing.
    const QPointer<VideoPlayerBarState> self = this;
    opacityCallback = [self](bool show) {
        if (!self) return;
        self->_opacity = show ? 1.0 : 0.0;
        if (self->isVisible()) self->build();
    };
}

bool VideoPlayerBarState::_isFullScreen() const {
    const QWidget* w = window();
    return w->width() > w->height();
}

void VideoPlayerBarState::build() {
    if (_fade->targetOpacity() != _opacity) _fade->fadeTo(_opacity > 0.0);
}

void VideoPlayerBarState::resizeEvent(QResizeEvent*) {
    const int top = _edge == Edge::top ? 0 : height() - kStripHeight;
    _strip->setGeometry(0, top, width(), kStripHeight);
    // Only the strip is there to be hit: the rest of the area lets input through to the lock
    // icon and the gesture layer beneath.
    setMask(QRegion(_strip->geometry()));
}

void VideoPlayerBarState::showEvent(QShowEvent*) {
    // The bar depends on the window's size: it is rebuilt when that changes.
    if (_watchedWindow != window()) {
        if (_watchedWindow) _watchedWindow->removeEventFilter(this);
        _watchedWindow = window();
        _watchedWindow->installEventFilter(this);
    }
    build();
}

bool VideoPlayerBarState::eventFilter(QObject* watched, QEvent* event) {
    if (watched == _watchedWindow && event->type() == QEvent::Resize && isVisible()) build();
    return false;
}

VideoPlayerTopState::VideoPlayerTopState(const VideoPlayerTop* widget)
    : VideoPlayerBarState(widget->opacityCallback, Edge::top) {
    _backButton = new toolkit::IconButton(toolkit::Glyph::arrowBackIos, toolkit::IconButton::kStandardIconSize,
                                          Qt::white, toolkit::IconButton::kStandardPadding, _strip);
    _backButton->setObjectName(QStringLiteral("backButton"));
    connect(_backButton, &toolkit::IconButton::clicked, this, [] {
        tessa::unawaited(
            SystemChrome::setPreferredOrientations({DeviceOrientation::portraitUp, DeviceOrientation::portraitDown}));
    });
    _gap = new QWidget(_strip);
    _gap->setFixedWidth(15);
    _title = new QLabel(QString(), _strip);
    _title->setTextFormat(Qt::PlainText);
    _title->setFont(toolkit::pixelFont(15));
    QPalette palette = _title->palette();
    palette.setColor(QPalette::WindowText, Qt::white);
    _title->setPalette(palette);

    _row->addSpacing(10);
    _row->addWidget(_backButton, 0, Qt::AlignVCenter);
    _row->addWidget(_gap);
    _row->addWidget(_title, 0, Qt::AlignVCenter);
    _row->addStretch(1);
}

void VideoPlayerTopState::build() {
    const bool fullScreen = _isFullScreen();
    // The back button with 10 pixels before it, or else a 15-pixel gap.
    _row->itemAt(0)->spacerItem()->changeSize(fullScreen ? 10 : 0, 0);
    _backButton->setVisible(fullScreen);
    _gap->setVisible(!fullScreen);
    _row->invalidate();
    VideoPlayerBarState::build();
}

}  // namespace detail
}  // namespace app
