#include "widget/video_player_gestures.h"

#include <tessa/engine/unawaited.h>
#include <toolkit/gesture_recognizer.h>

#include <QPaintEvent>
#include <QPainter>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "player/lock_state.h"
#include "player/video_player_utils.h"

namespace app {

namespace {

// Rounds to two decimals the way the value reads when written with two digits after the point.
double roundToHundredths(double value) {
    return QString::number(value, 'f', 2).toDouble();
}

}  // namespace

VideoPlayerGestures::VideoPlayerGestures(std::vector<toolkit::ViewPtr> children,
                                         std::function<void(bool)> visibilityCallback, QWidget* parent)
    : QWidget(parent), children(std::move(children)), visibilityCallback(std::move(visibilityCallback)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    _state = new detail::VideoPlayerGesturesState(this);
    layout->addWidget(_state);
}

void VideoPlayerGestures::rebuild() {
    _state->build();
}

namespace detail {

VideoPlayerGesturesState::VideoPlayerGesturesState(VideoPlayerGestures* widget)
    : QWidget(widget), _widget(widget), _recognizer(new toolkit::GestureRecognizer(this)) {
    // The bubble, one for the layer's whole life.
    _percentageWidget = new PercentageWidget(this);

    _recognizer->onTap = [this] { _onTap(); };
    _recognizer->onDoubleTap = [this] { _onDoubleTap(); };
    _recognizer->onHorizontalDragStart = [this](QPointF) { _onHorizontalDragStart(); };
    _recognizer->onHorizontalDragUpdate = [this](double delta) { _onHorizontalDragUpdate(delta); };
    _recognizer->onHorizontalDragEnd = [this] { _onHorizontalDragEnd(); };
    _recognizer->onHorizontalDragCancel = [this] { onHorizontalDragCancel(); };
    _recognizer->onVerticalDragStart = [this](QPointF) { _onVerticalDragStart(); };
    _recognizer->onVerticalDragUpdate = [this](double delta) { _onVerticalDragUpdate(delta); };
    _recognizer->onVerticalDragEnd = [this] { _onVerticalDragEnd(); };
    build();
}

VideoPlayerGesturesState::~VideoPlayerGesturesState() {
    // A drag under way when the layer goes must not end into a state that is half gone.
    delete _recognizer;
}

void VideoPlayerGesturesState::build() {
    if (!_widget) return;
    // Each child handed again keeps its widget; a new one makes its widget; a dropped one goes.
    std::vector<Placed> placed;
    for (const toolkit::ViewPtr& view : _widget->children) {
        if (!view) continue;
        auto found = std::find_if(_placed.begin(), _placed.end(), [&](const Placed& p) { return p.view == view; });
        QWidget* child = found != _placed.end() && found->widget ? found->widget.data() : view->createWidget();
        if (!child) continue;
        placed.push_back({view, child});
    }
    for (const Placed& old : _placed) {
        const bool kept =
            std::any_of(placed.begin(), placed.end(), [&](const Placed& p) { return p.widget == old.widget; });
        if (!kept && old.widget) delete old.widget.data();
    }
    _placed = std::move(placed);
    for (const Placed& p : _placed) {
        if (p.widget->parentWidget() != this) p.widget->setParent(this);
        p.widget->setGeometry(rect());
        p.widget->raise();
        p.widget->show();
    }
    // The bubble above them all.
    _percentageWidget->raise();
}

std::vector<QWidget*> VideoPlayerGesturesState::childWidgets() const {
    std::vector<QWidget*> widgets;
    for (const Placed& p : _placed)
        if (p.widget) widgets.push_back(p.widget);
    return widgets;
}

void VideoPlayerGesturesState::resizeEvent(QResizeEvent*) {
    for (const Placed& p : _placed)
        if (p.widget) p.widget->setGeometry(rect());
    if (!_percentageWidget->_offstage) _percentageWidget->offstageCallback(false);
}

void VideoPlayerGesturesState::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    painter.fillRect(event->rect(), Qt::white);
}

void VideoPlayerGesturesState::_onTap() {
    if (lockState) return;
    _isVisible = !_isVisible;
    if (_widget && _widget->visibilityCallback) _widget->visibilityCallback(_isVisible);
    // A tap that hides leaves a pending timer running.
    if (_isVisible && VideoPlayerUtils::state() == VideoPlayerState::playing) _setupTimer();
}

void VideoPlayerGesturesState::_setupTimer() {
    if (_hideTimer) {
        _hideTimer->stop();
        _hideTimer->deleteLater();
    }
    // Owned by this state: a layer taken down takes its pending timer with it, so the timer
    // never reaches a layer, bars or an icon that are gone.
    auto* timer = new QTimer(this);
    timer->setObjectName(QStringLiteral("hideTimer"));
    timer->setSingleShot(true);
    timer->setInterval(kHideDelay);
    connect(timer, &QTimer::timeout, this, [this, timer] {
        if (_hideTimer == timer) _hideTimer = nullptr;
        timer->deleteLater();
        _isVisible = false;
        if (_widget && _widget->visibilityCallback) _widget->visibilityCallback(false);
    });
    _hideTimer = timer;
    timer->start();
}

void VideoPlayerGesturesState::_onDoubleTap() {
    if (lockState) return;
    tessa::unawaited(VideoPlayerUtils::playerHandle(VideoPlayerUtils::url()));
}

void VideoPlayerGesturesState::_onHorizontalDragStart() {
    if (lockState) return;
    // Nothing open: this drag does nothing, to its end.
    if (!VideoPlayerUtils::isInitialized()) return;
    _resetPan();
    _panStartPosition = VideoPlayerUtils::position();
    _isPanning = true;
}

void VideoPlayerGesturesState::_resetPan() {
    _movePan = 0.0;
    _panWidth = width();
}

void VideoPlayerGesturesState::_onHorizontalDragUpdate(double delta) {
    if (lockState || !_isPanning) return;
    _movePan += delta;
    const double f = _getSeekValue();
    const auto durationSeconds = VideoPlayerUtils::duration().count() / 1000000;
    const QString t = VideoPlayerUtils::formatDuration(int(f * double(durationSeconds)));
    if (_movePan >= 0)
        _percentageWidget->percentageCallback(QStringLiteral("快进至：") + t);
    else
        _percentageWidget->percentageCallback(QStringLiteral("快退至：") + t);
}

void VideoPlayerGesturesState::_onHorizontalDragEnd() {
    if (lockState || !_isPanning) return;
    const double f = _getSeekValue();
    const auto durationMs = VideoPlayerUtils::duration().count() / 1000;
    const auto ms = qint64(f * double(durationMs));
    tessa::unawaited(VideoPlayerUtils::seekTo(std::chrono::milliseconds(ms)));
    _percentageWidget->offstageCallback(true);
    _isPanning = false;
}

void VideoPlayerGesturesState::onHorizontalDragCancel() {
    if (!_isPanning) return;
    _percentageWidget->offstageCallback(true);
    _isPanning = false;
}

double VideoPlayerGesturesState::_getSeekValue() const {
    const auto durationMs = VideoPlayerUtils::duration().count() / 1000;
    // A video without length has no fraction to move through: everything points at its start.
    if (durationMs <= 0) return 0.0;
    const double d = _panWidth > 0 ? roundToHundredths(_movePan / _panWidth) : 0.0;
    const auto startMs = _panStartPosition.count() / 1000;
    const double s = roundToHundredths(double(startMs) / double(durationMs) + d);
    if (s >= 1) return 1;
    if (s > 0) return s;
    return 0;
}

}  // namespace detail
}  // namespace app
