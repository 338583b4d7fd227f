#pragma once

#include <toolkit/view.h>

#include <QPointer>
#include <QWidget>
#include <functional>

namespace toolkit {
class IconButton;
class OpacityFade;
}  // namespace toolkit

namespace app {

// The padlock at the left edge of the video: a press flips `lockState`. Made once by the page;
// each placing in the video area makes a fresh state.
class LockIcon : public toolkit::View {
public:
    explicit LockIcon(std::function<void()> lockCallback) : lockCallback(std::move(lockCallback)) {}

    std::function<void()> lockCallback;
    // Installed by the icon's state when it starts.
    mutable std::function<void(bool)> opacityCallback;

    QWidget* createWidget() const override;
};

namespace detail {

// A layer over the whole video area holding the padlock button; the rest lets input through.
class LockIconState : public QWidget {
    Q_OBJECT
public:
    static constexpr int kIconSize = 25;

    explicit LockIconState(const LockIcon* widget);

    double _opacity = 1.0;

    void build();
    void onPressed();
    toolkit::IconButton* button() const { return _button; }
    toolkit::OpacityFade* fade() const { return _fade; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    const LockIcon* _widget;
    toolkit::IconButton* _button;
    toolkit::OpacityFade* _fade;
};

}  // namespace detail
}  // namespace app
