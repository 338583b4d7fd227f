#include "widget/video_player_button.h"

#include <tessa/engine/unawaited.h>
#include <toolkit/animated_play_pause_icon.h>

#include <QHBoxLayout>
#include <QMouseEvent>

#include "player/video_player_utils.h"

namespace app {

VideoPlayerButton::VideoPlayerButton(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("playButton"));
    setCursor(Qt::PointingHandCursor);
    // The driver of the icon, at the play triangle.
    _animationController = new toolkit::AnimationController(std::chrono::milliseconds(250), this);
    _icon = new toolkit::AnimatedPlayPauseIcon(_animationController, kIconSize, Qt::white, this);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(kSideGap, 0, kSideGap, 0);
    row->addWidget(_icon);
    // A video already playing: the icon morphs to the pause sign rather than appear as it.
    if (VideoPlayerUtils::state() == VideoPlayerState::playing) _animationController->forward();
    // From then on it follows the reported state, each run from where the icon stands.
    VideoPlayerUtils::statusListener(this, [this](VideoPlayerState state) {
        if (state == VideoPlayerState::playing)
            _animationController->forward();
        else
            _animationController->reverse();
    });
}

VideoPlayerButton::~VideoPlayerButton() {
    VideoPlayerUtils::removeStatusListener(this);
}

void VideoPlayerButton::mousePressEvent(QMouseEvent* event) {
    event->accept();
}

void VideoPlayerButton::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint())) return;
    // The icon follows what the controller reports back, not the press.
    tessa::unawaited(VideoPlayerUtils::playerHandle(VideoPlayerUtils::url()));
}

}  // namespace app
