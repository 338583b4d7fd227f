#include "toolkit/opacity_fade.h"

#include <QGraphicsOpacityEffect>

namespace toolkit {

OpacityFade::OpacityFade(QWidget* target, double opacity, std::chrono::milliseconds duration)
    : QObject(target),
      _widget(target),
      _effect(new QGraphicsOpacityEffect(target)),
      _controller(duration),
      _target(opacity > 0.0 ? 1.0 : 0.0) {
    target->setGraphicsEffect(_effect);  // the widget owns the effect from here on
    target->setAttribute(Qt::WA_TransparentForMouseEvents, _target == 0.0);
    _controller.setValue(_target);
    _controller.addListener([this] { apply(); });
    apply();
}

void OpacityFade::fadeTo(bool shown) {
    _target = shown ? 1.0 : 0.0;
    if (_widget) _widget->setAttribute(Qt::WA_TransparentForMouseEvents, !shown);
    // The driver's value is the opacity: running it to either end takes the share of the
    // duration that is left, which makes the fade linear from the opacity in force.
    if (shown)
        _controller.forward();
    else
        _controller.reverse();
}

void OpacityFade::apply() {
    if (!_widget) return;
    // Fully opaque, the effect draws the widget straight through, with no layer of its own.
    _effect->setOpacity(_controller.value());
}

}  // namespace toolkit
