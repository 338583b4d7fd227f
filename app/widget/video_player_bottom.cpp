/*
 * Fills the bottom bar's row with the playback controls and keeps the total time and the
 * full-screen icon current. Both are refreshed in build(), which runs again on each reported
 * player state. Presses on the full-screen button only ask the system for another orientation and
 * leave the icon to a later build().
 */
#include "widget/video_player_bottom.h"

#include <tessa/engine/unawaited.h>
#include <toolkit/display_settings.h>
#include <toolkit/icon_button.h>

#include <QHBoxLayout>

#include "platform/system_chrome.h"
#include "player/video_player_utils.h"
#include "widget/video_player_button.h"
#include "widget/video_player_slider.h"

namespace app {

QWidget* VideoPlayerBottom::createWidget() const {
    return new detail::VideoPlayerBottomState(this);
}

namespace detail {

namespace {
constexpr int kFullScreenIconSize = 32;
}

VideoPlayerBottomState::VideoPlayerBottomState(const VideoPlayerBottom* widget)
    : VideoPlayerBarState(widget->opacityCallback, Edge::bottom) {
    _playButton = new VideoPlayerButton(_strip);
    _slider = new VideoPlayerSlider(_strip);
    _totalTime = new toolkit::TextLine(toolkit::pixelFont(15), Qt::white, _strip);
    _totalTime->setObjectName(QStringLiteral("totalTime"));
    _fullScreenButton = new toolkit::IconButton(toolkit::Glyph::fullscreen, kFullScreenIconSize, Qt::white, 0, _strip);
    _fullScreenButton->setObjectName(QStringLiteral("fullScreenButton"));
    connect(_fullScreenButton, &toolkit::IconButton::clicked, this, &VideoPlayerBottomState::onFullScreenPressed);

    _row->addWidget(_playButton, 0, Qt::AlignVCenter);
    // The slider alone has a stretch factor, so it takes the width the other controls leave.
    _row->addWidget(_slider, 1, Qt::AlignVCenter);
    _row->addWidget(_totalTime, 0, Qt::AlignVCenter);
    _row->addSpacing(5);
    _row->addWidget(_fullScreenButton, 0, Qt::AlignVCenter);
    _row->addSpacing(10);
    // The total time follows the open video: a state report comes with every open that
    // succeeds, whether or not the page rebuilds this bar afterwards.
    VideoPlayerUtils::statusListener(this, [this](VideoPlayerState) { build(); });
}

VideoPlayerBottomState::~VideoPlayerBottomState() {
    // The listener's callback holds a bare `this`, so it has to be gone before the state is; a
    // later report would otherwise call build() on a destroyed object.
    VideoPlayerUtils::removeStatusListener(this);
}

void VideoPlayerBottomState::build() {
    // The duration counts microseconds, and the division drops the fraction: 90,500,000 gives 90
    // seconds.
    const auto seconds = VideoPlayerUtils::duration().count() / 1000000;
    _totalTime->setText(QStringLiteral("/") + VideoPlayerUtils::formatDuration(int(seconds)));
    _fullScreenButton->setGlyph(_isFullScreen() ? toolkit::Glyph::fullscreenExit : toolkit::Glyph::fullscreen);
    VideoPlayerBarState::build();
}

// Asks for portrait when full screen and for landscape otherwise, both directions of each. The
// request is not awaited, so nothing here depends on when it completes.
void VideoPlayerBottomState::onFullScreenPressed() {
    // The icon follows the window's shape at the next rebuild, not the press.
    if (_isFullScreen())
        tessa::unawaited(
            SystemChrome::setPreferredOrientations({DeviceOrientation::portraitUp, DeviceOrientation::portraitDown}));
    else
        tessa::unawaited(SystemChrome::setPreferredOrientations(
            {DeviceOrientation::landscapeLeft, DeviceOrientation::landscapeRight}));
}

}  // namespace detail
}  // namespace app
