#pragma once

#include <toolkit/view.h>

#include <QPointer>
#include <QWidget>
#include <functional>

class QLabel;
class QHBoxLayout;

namespace toolkit {
class IconButton;
class OpacityFade;
}  // namespace toolkit

namespace app {

// The strip along the top of the video: a back control when the window is wider than tall, and
// an empty title. Made once by the page; each placing in the video area makes a fresh state.
class VideoPlayerTop : public toolkit::View {
public:
    // Installed by the bar's state when it starts; the page calls it.
    mutable std::function<void(bool)> opacityCallback;

    QWidget* createWidget() const override;
};

namespace detail {

// What the two bars share: a layer over the whole video area with one 40-pixel strip that fades,
// rebuilt when shown, hidden or when the window changes size. The rest of the layer lets input
// through to the gesture layer beneath.
class VideoPlayerBarState : public QWidget {
    Q_OBJECT
public:
    static constexpr int kStripHeight = 40;
    static constexpr int kFadeMs = 250;

    double _opacity;
    // Wider than tall, from the window's size; a square window is not.
    bool _isFullScreen() const;

    QWidget* strip() const { return _strip; }
    toolkit::OpacityFade* fade() const { return _fade; }
    virtual void build();

protected:
    enum class Edge { top, bottom };
    VideoPlayerBarState(std::function<void(bool)>& opacityCallback, Edge edge);

    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

    QWidget* _strip;
    QHBoxLayout* _row;

private:
    Edge _edge;
    toolkit::OpacityFade* _fade;
    QPointer<QWidget> _watchedWindow;
};

class VideoPlayerTopState : public VideoPlayerBarState {
    Q_OBJECT
public:
    explicit VideoPlayerTopState(const VideoPlayerTop* widget);
    void build() override;

    toolkit::IconButton* backButton() const { return _backButton; }

private:
    toolkit::IconButton* _backButton;
    QWidget* _gap;
    QLabel* _title;
};

}  // namespace detail
}  // namespace app
