#include "widget/lock_icon.h"

#include <toolkit/icon_button.h>
#include <toolkit/opacity_fade.h>

#include "player/lock_state.h"

namespace app {

namespace {
constexpr std::chrono::milliseconds kFadeDuration{250};
}

QWidget* LockIcon::createWidget() const {
    return new detail::LockIconState(this);
}

namespace detail {

LockIconState::LockIconState(const LockIcon* widget)
    : _widget(widget),
      _button(new toolkit::IconButton(lockState ? toolkit::Glyph::lockOutline : toolkit::Glyph::lockOpenOutline,
                                      kIconSize, Qt::white, 0, this)),
      _fade(new toolkit::OpacityFade(_button, _opacity, kFadeDuration)) {
    _button->setObjectName(QStringLiteral("lockButton"));
    connect(_button, &toolkit::IconButton::clicked, this, &LockIconState::onPressed);
    // The icon object outlives this state: the callback reaches the state only while it exists.
    const QPointer<LockIconState> self = this;
    widget->opacityCallback = [self](bool show) {
        if (!self || lockState) return;
        self->_opacity = show ? 1.0 : 0.0;
        self->build();
    };
    build();
}

void LockIconState::onPressed() {
    lockState = !lockState;
    const QPointer<LockIconState> self = this;
    if (_widget->lockCallback) _widget->lockCallback();
    if (self) build();
}

void LockIconState::build() {
    _button->setGlyph(lockState ? toolkit::Glyph::lockOutline : toolkit::Glyph::lockOpenOutline);
    if (_fade->targetOpacity() != _opacity) _fade->fadeTo(_opacity > 0.0);
}

void LockIconState::resizeEvent(QResizeEvent*) {
    // At the left edge, centred from top to bottom.
    _button->move(0, (height() - _button->height()) / 2);
    // Only the padlock is there to be hit; the rest of the area lets input through.
    setMask(QRegion(_button->geometry()));
}

}  // namespace detail
}  // namespace app
