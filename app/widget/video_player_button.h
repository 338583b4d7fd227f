#pragma once

#include <toolkit/animation_controller.h>

#include <QWidget>

namespace toolkit {
class AnimatedPlayPauseIcon;
}

namespace app {

// The play/pause button: its icon follows the state the controller reports, morphing over 250 ms
// from wherever it stands; a press toggles the open video.
class VideoPlayerButton : public QWidget {
    Q_OBJECT
public:
    static constexpr int kIconSize = 32;
    static constexpr int kSideGap = 5;

    explicit VideoPlayerButton(QWidget* parent = nullptr);
    ~VideoPlayerButton() override;

    toolkit::AnimationController* _animationController;

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    toolkit::AnimatedPlayPauseIcon* _icon;
};

}  // namespace app
