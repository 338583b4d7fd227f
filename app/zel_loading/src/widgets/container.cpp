#include "zel_loading/src/widgets/container.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QStyle>
#include <QWheelEvent>

#include "toolkit/backdrop.h"
#include "toolkit/overlay.h"
#include "zel_loading/src/animations/animation.h"
#include "zel_loading/src/theme.h"
#include "zel_loading/src/widgets/indicator.h"

namespace app {

namespace {

// The mask over the whole layer: `color` at the driver's opacity.
class Mask : public QWidget {
public:
    Mask(QColor color, toolkit::AnimationController* controller, QWidget* parent)
        : QWidget(parent), _color(color), _controller(controller) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QColor color = _color;
        color.setAlphaF(_color.alphaF() * _controller->value());
        if (color.alpha() == 0) return;
        QPainter(this).fillRect(rect(), color);
    }
    // Every pointer event over the mask stops here, also while it is fully transparent; a tap
    // does nothing.
    void mousePressEvent(QMouseEvent* event) override { event->accept(); }
    void mouseReleaseEvent(QMouseEvent* event) override { event->accept(); }
    void mouseDoubleClickEvent(QMouseEvent* event) override { event->accept(); }
    void mouseMoveEvent(QMouseEvent* event) override { event->accept(); }
    void wheelEvent(QWheelEvent* event) override { event->accept(); }

private:
    QColor _color;
    toolkit::AnimationController* _controller;
};

}  // namespace

EasyLoadingContainer::EasyLoadingContainer(toolkit::ViewPtr indicator, QString status, EasyLoadingMaskType maskType,
                                           toolkit::Completer<> shownSignal, bool animation,
                                           std::shared_ptr<EasyLoadingContainerKey> key)
    : indicator(std::move(indicator)),
      status(std::move(status)),
      maskType(maskType),
      shownSignal(std::move(shownSignal)),
      animation(animation),
      key(std::move(key)) {}

QWidget* EasyLoadingContainer::createWidget() const {
    return new EasyLoadingContainerState(shared_from_this());
}

EasyLoadingContainerState::EasyLoadingContainerState(std::shared_ptr<const EasyLoadingContainer> widget)
    : _widget(std::move(widget)) {
    if (_widget->key) _widget->key->_state = this;
    _status = _widget->status;
    _alignment = Qt::AlignCenter;
    _dismissOnTap = false;
    _ignoring = EasyLoadingTheme::ignoring(_widget->maskType);
    _maskColor = EasyLoadingTheme::maskColor(_widget->maskType);
    _animationController = new toolkit::AnimationController(EasyLoadingTheme::animationDuration(), this);
    _animationController->addStatusListener(
        [shownSignal = _widget->shownSignal](toolkit::AnimationStatus status) mutable {
            if (status == toolkit::AnimationStatus::completed && !shownSignal.isCompleted()) shownSignal.complete();
        });
    _animationController->addListener([this] { onValueChanged(); });
    build();
    show(_widget->animation);
}

EasyLoadingContainerState::~EasyLoadingContainerState() {
    // The driver is a child: it is disposed with this state, abandoning its run.
    qApp->removeEventFilter(this);
    // The keyboard goes back to where it was, if that is still there.
    if (hasFocus() && _focusBefore && _focusBefore->isVisible()) _focusBefore->setFocus(Qt::OtherFocusReason);
}

// The keyboard is the page's no more than the pointer is: the overlay holds the focus while it
// is present and takes every key.
void EasyLoadingContainerState::showEvent(QShowEvent*) {
    if (_ignoring) return;
    if (!_focusBefore && window()->focusWidget() != this) _focusBefore = window()->focusWidget();
    setFocus(Qt::OtherFocusReason);
}

void EasyLoadingContainerState::keyPressEvent(QKeyEvent* event) {
    event->accept();
}
void EasyLoadingContainerState::keyReleaseEvent(QKeyEvent* event) {
    event->accept();
}
// Tab does not lead the keyboard out from under the overlay.
bool EasyLoadingContainerState::focusNextPrevChild(bool) {
    return _ignoring ? QWidget::focusNextPrevChild(true) : true;
}

bool EasyLoadingContainerState::isPersistentCallbacks() {
    return toolkit::isPersistentCallbacks();
}

toolkit::Future<> EasyLoadingContainerState::show(bool animation) {
    const double from = animation ? 0.0 : 1.0;
    return startRun([controller = _animationController, from] { return controller->forward(from); });
}

toolkit::Future<> EasyLoadingContainerState::dismiss(bool animation) {
    const double from = animation ? 1.0 : 0.0;
    return startRun([controller = _animationController, from] { return controller->reverse(from); });
}

toolkit::Future<> EasyLoadingContainerState::startRun(std::function<toolkit::AnimationRun()> run) {
    toolkit::Completer<> done;
    auto start = [self = QPointer<EasyLoadingContainerState>(this), run, done]() {
        if (!self) return;
        run().whenComplete([done]() mutable { done.complete(); });
    };
    // Never touch the frame in progress: start right after it.
    if (isPersistentCallbacks())
        toolkit::addPostFrameCallback(start);
    else
        start();
    return done.future();
}

void EasyLoadingContainerState::build() {
    // The mask, bottom.
    _mask = new Mask(_maskColor, _animationController, this);
    // The box, top, in the entry animation.
    auto* indicator = new detail::Indicator(_widget->indicator, _status);
    _indicatorHolder = indicator->holder();
    _box = EasyLoadingTheme::loadingAnimation()->buildWidget(indicator, _animationController, _alignment);
    _box->setParent(this);
    // With `none` the pointer events pass through to the content below, and so does the keyboard.
    setAttribute(Qt::WA_TransparentForMouseEvents, _ignoring);
    setFocusPolicy(_ignoring ? Qt::NoFocus : Qt::StrongFocus);
    placeBox();
}

void EasyLoadingContainerState::placeBox() {
    _mask->setGeometry(rect());
    const QSize hint = _box->sizeHint().boundedTo(size());
    _box->setGeometry(QStyle::alignedRect(layoutDirection(), _alignment, hint, rect()));
}

void EasyLoadingContainerState::resizeEvent(QResizeEvent*) {
    dropSpinnerBackdrop();
    placeBox();
    onValueChanged();
}

void EasyLoadingContainerState::onValueChanged() {
    // A clear mask has nothing to repaint; a coloured one follows the driver.
    if (_maskColor.alpha() != 0) _mask->update();
    if (_animationController->value() >= 1.0)
        keepSpinnerBackdrop();
    else
        dropSpinnerBackdrop();
}

// Fully shown, nothing but the spinner changes: it gets a still picture of what lies under it,
// so its ticks repaint only its own square and never the content below.
void EasyLoadingContainerState::keepSpinnerBackdrop() {
    if (_backdropPending) return;
    _backdropPending = true;
    toolkit::addPostFrameCallback([self = QPointer<EasyLoadingContainerState>(this)] {
        if (!self) return;
        self->_backdropPending = false;
        auto* holder = qobject_cast<LoadingIndicatorState*>(self->_indicatorHolder);
        auto* overlay = qobject_cast<toolkit::Overlay*>(self->parentWidget());
        if (!holder || !holder->spinner() || !overlay || self->_animationController->value() < 1.0) return;
        QWidget* spinner = holder->spinner();
        const QRect area(spinner->mapTo(overlay, QPoint(0, 0)), spinner->size());
        self->_renderingBackdrop = true;
        QImage background = overlay->renderBelow(self, area);
        self->_renderingBackdrop = false;
        {
            QPainter painter(&background);
            painter.fillRect(QRect(QPoint(0, 0), area.size()), self->_maskColor);
            painter.fillRect(QRect(QPoint(0, 0), area.size()), EasyLoadingTheme::backgroundColor());
        }
        toolkit::setBackdrop(spinner, background);
        // Whatever repaints under the spinner from now on (new cues, a video appearing) makes
        // the picture stale: watch for it.
        qApp->installEventFilter(self);
    });
}

void EasyLoadingContainerState::dropSpinnerBackdrop() {
    qApp->removeEventFilter(this);
    if (auto* holder = qobject_cast<LoadingIndicatorState*>(_indicatorHolder); holder && holder->spinner())
        toolkit::clearBackdrop(holder->spinner());
}

// A paint in the layers below, under the box, takes a new picture for the spinner. (The box,
// not the spinner's square: the opaque spinner is cut out of the paints below it.)
bool EasyLoadingContainerState::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::Paint || _renderingBackdrop || !watched->isWidgetType()) return false;
    auto* widget = static_cast<QWidget*>(watched);
    auto* overlay = qobject_cast<toolkit::Overlay*>(parentWidget());
    if (!overlay || widget == this || isAncestorOf(widget) || !overlay->isAncestorOf(widget)) return false;
    const QRect box = _box->geometry().translated(pos());
    const QRegion painted = static_cast<QPaintEvent*>(event)->region().translated(widget->mapTo(overlay, QPoint(0, 0)));
    if (painted.intersects(box)) keepSpinnerBackdrop();
    return false;
}

// What the mask and the box do not take stops here too: nothing reaches the layers below.
void EasyLoadingContainerState::mousePressEvent(QMouseEvent* event) {
    event->accept();
}
void EasyLoadingContainerState::mouseReleaseEvent(QMouseEvent* event) {
    event->accept();
}
void EasyLoadingContainerState::mouseDoubleClickEvent(QMouseEvent* event) {
    event->accept();
}
void EasyLoadingContainerState::mouseMoveEvent(QMouseEvent* event) {
    event->accept();
}
void EasyLoadingContainerState::wheelEvent(QWheelEvent* event) {
    event->accept();
}

}  // namespace app
