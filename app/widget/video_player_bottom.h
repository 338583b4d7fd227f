#pragma once

#include <toolkit/text_line.h>
#include <toolkit/view.h>

#include "widget/video_player_top.h"

namespace app {

class VideoPlayerButton;
class VideoPlayerSlider;

// The strip along the bottom of the video: play button, progress slider with the elapsed time,
// the total time and the full-screen control. Made once by the page; each placing in the video
// area makes a fresh state.
class VideoPlayerBottom : public toolkit::View {
public:
    mutable std::function<void(bool)> opacityCallback;

    QWidget* createWidget() const override;
};

namespace detail {

class VideoPlayerBottomState : public VideoPlayerBarState {
    Q_OBJECT
public:
    explicit VideoPlayerBottomState(const VideoPlayerBottom* widget);
    ~VideoPlayerBottomState() override;
    void build() override;

    toolkit::TextLine* totalTime() const { return _totalTime; }
    toolkit::IconButton* fullScreenButton() const { return _fullScreenButton; }
    VideoPlayerButton* playButton() const { return _playButton; }
    VideoPlayerSlider* slider() const { return _slider; }

private:
    void onFullScreenPressed();

    VideoPlayerButton* _playButton;
    VideoPlayerSlider* _slider;
    toolkit::TextLine* _totalTime;
    toolkit::IconButton* _fullScreenButton;
};

}  // namespace detail
}  // namespace app
