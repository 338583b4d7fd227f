/*
 * Stacks modal pages, and at most one passing message bar, as child widgets over a home page.
 * Pushing a route makes it a child, lists it, shows it and then starts its entrance. Closing takes
 * it off the list at once, completes its result and runs the transition backwards before the
 * widget is deleted. The list therefore holds only open routes, while the navigator's children
 * also include those still leaving. One transition value drives both the content's geometry and
 * the barrier's opacity.
 */
#include "toolkit/navigator.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>
#include <QWheelEvent>

#include "toolkit/colors.h"
#include "toolkit/display_settings.h"

namespace toolkit {

namespace {

// The dark bar of a transient message, across the bottom of the window.
class TransientMessage : public QWidget {
public:
    TransientMessage(const QString& text, std::chrono::milliseconds duration, QWidget* parent) : QWidget(parent) {
        paintAsMessageBar(*this);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(16, 14, 16, 14);
        auto* label = new QLabel(this);
        // Set before the text, so that markup in a message shows as typed.
        label->setTextFormat(Qt::PlainText);
        label->setText(text);
        label->setWordWrap(true);
        label->setFont(pixelFont(14));
        layout->addWidget(label);
        // It goes by itself.
        QTimer::singleShot(duration, this, [this] { deleteLater(); });
    }

protected:
    // The bar takes the pointer events on itself; they do not reach what lies below.
    void mousePressEvent(QMouseEvent* event) override { event->accept(); }
    void mouseReleaseEvent(QMouseEvent* event) override { event->accept(); }
    void wheelEvent(QWheelEvent* event) override { event->accept(); }
};

}  // namespace

// ---- Route ----

Route::Route(QWidget* content, bool barrierDismissible, QColor barrierColor, AnimationController::Duration enter,
             AnimationController::Duration exit)
    : _content(content),
      _barrierDismissible(barrierDismissible),
      _barrierColor(barrierColor),
      _exit(exit),
      _transition(new AnimationController(enter, this)) {
    setFocusPolicy(Qt::StrongFocus);
    _content->setParent(this);
    _transition->addListener([this] {
        applyTransition(_transition->value());
        update();
    });
}

Route::~Route() {
    // The navigator is going away (or never had it): whoever waits hears "no result".
    _popped.complete(QVariant());
}

Navigator* Route::navigator() const {
    return qobject_cast<Navigator*>(parentWidget());
}

Route* Route::of(const QWidget* widget) {
    for (const QWidget* w = widget; w; w = w->parentWidget())
        if (auto* route = qobject_cast<Route*>(const_cast<QWidget*>(w))) return route;
    return nullptr;
}

// Needs the route to be shown already. The old focus is noted before it moves, and the route
// itself takes the focus when the content has no enabled Tab stop, so that Escape still arrives
// here.
void Route::didPush() {
    _focusBefore = QApplication::focusWidget();
    QWidget* focus = this;
    for (QWidget* child : _content->findChildren<QWidget*>()) {
        if ((child->focusPolicy() & Qt::TabFocus) && child->isEnabled()) {
            focus = child;
            break;
        }
    }
    focus->setFocus(Qt::OtherFocusReason);
    applyTransition(0.0);
    _transition->forward(0.0);
}

// Only the first call counts; a later result is dropped. Leaving the list comes first, so a pop()
// during the exit reaches the route below.
void Route::close(const QVariant& result) {
    if (_closing) return;
    _closing = true;
    if (Navigator* nav = navigator()) nav->removeRoute(this);
    // While it leaves, the route takes no input: the page below can be used again at once.
    setAttribute(Qt::WA_TransparentForMouseEvents, true);
    if (_focusBefore && isAncestorOf(QApplication::focusWidget())) _focusBefore->setFocus(Qt::OtherFocusReason);
    _popped.complete(result);
    // Must precede reverse(), which scales the time to the distance left: closed at value 0.5 with
    // an exit of 200 ms, the route leaves in 100 ms.
    _transition->setDuration(_exit);
    const QPointer<Route> self(this);
    // The callback may run inside the tick of the transition, which this route owns, hence the
    // deferred deletion.
    _transition->reverse().whenComplete([self] {
        if (self) self->deleteLater();
    });
}

void Route::applyTransition(double t) {
    _content->setGeometry(contentGeometry(t));
}

void Route::paintEvent(QPaintEvent*) {
    QColor color = _barrierColor;
    color.setAlphaF(color.alphaF() * _transition->value());
    if (color.alpha() == 0) return;
    QPainter painter(this);
    painter.fillRect(rect(), color);
}

void Route::resizeEvent(QResizeEvent*) {
    applyTransition(_transition->value());
}

void Route::mousePressEvent(QMouseEvent* event) {
    event->accept();
    _pressOutside = !_content->geometry().contains(event->position().toPoint());
}

void Route::mouseReleaseEvent(QMouseEvent* event) {
    event->accept();
    const bool outside = !_content->geometry().contains(event->position().toPoint());
    // Press and release must both fall outside the content, so a drag that starts in it and ends
    // on the barrier closes nothing. The flag is cleared either way.
    if (std::exchange(_pressOutside, false) && outside && _barrierDismissible) close();
}

// Qt's default would treat this as another press; here it leaves the outside flag alone.
void Route::mouseDoubleClickEvent(QMouseEvent* event) {
    event->accept();
}
void Route::mouseMoveEvent(QMouseEvent* event) {
    event->accept();
}
void Route::wheelEvent(QWheelEvent* event) {
    event->accept();
}

void Route::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && _barrierDismissible) {
        close();
        return;
    }
    event->accept();
}

// Keeps Tab within the route. Children pass the request up to here, and the walk follows the
// window's circular focus chain, skipping widgets outside the route, until it is back at its
// start.
bool Route::focusNextPrevChild(bool next) {
    QWidget* start = QApplication::focusWidget();
    if (!start || !isAncestorOf(start)) start = this;
    for (QWidget* w = next ? start->nextInFocusChain() : start->previousInFocusChain(); w && w != start;
         w = next ? w->nextInFocusChain() : w->previousInFocusChain()) {
        if (isAncestorOf(w) && (w->focusPolicy() & Qt::TabFocus) && w->isEnabled() && w->isVisible()) {
            w->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return true;
        }
    }
    // Nothing else to go to: the focus stays where it is.
    return true;
}

// ---- Navigator ----

Navigator::Navigator(QWidget* home, QWidget* parent) : QWidget(parent), _home(home) {
    _home->setParent(this);
    _home->show();
}

Navigator* Navigator::of(const QWidget* context) {
    for (const QWidget* w = context; w; w = w->parentWidget())
        if (auto* navigator = qobject_cast<Navigator*>(const_cast<QWidget*>(w))) return navigator;
    return nullptr;
}

// Parenting comes first because it hides the widget and makes the geometry relative to the
// navigator.
Future<QVariant> Navigator::push(Route* route) {
    route->setParent(this);
    route->setGeometry(rect());
    _routes.push_back(route);
    restack();
    route->show();
    route->didPush();
    return route->popped();
}

bool Navigator::pop(const QVariant& result) {
    if (_routes.empty()) return false;
    _routes.back()->close(result);
    return true;
}

void Navigator::removeRoute(Route* route) {
    std::erase(_routes, route);
}

void Navigator::showMessage(const QString& text, std::chrono::milliseconds duration) {
    // Deleting the old bar also cancels its timer, which is bound to it.
    if (_message) delete _message.data();
    _message = new TransientMessage(text, duration, this);
    placeMessage();
    _message->show();
    restack();
}

void Navigator::placeMessage() {
    if (!_message) return;
    // The label wraps, so a narrower window needs a taller bar; without a height for this width,
    // the size hint serves.
    const int height =
        _message->heightForWidth(width()) > 0 ? _message->heightForWidth(width()) : _message->sizeHint().height();
    _message->setGeometry(0, this->height() - height, width(), height);
}

void Navigator::restack() {
    // Routes in the order they were pushed (leaving ones stay where they were), the message on top.
    if (_message) _message->raise();
}

void Navigator::resizeEvent(QResizeEvent*) {
    _home->setGeometry(rect());
    // Goes through the children rather than the list, so that routes on their way out are resized
    // too.
    for (QObject* child : children())
        if (auto* route = qobject_cast<Route*>(child)) route->setGeometry(rect());
    placeMessage();
}

void showTransientMessage(const QWidget* context, const QString& text, std::chrono::milliseconds duration) {
    if (Navigator* navigator = Navigator::of(context)) navigator->showMessage(text, duration);
}

void paintAsMessageBar(QWidget& bar) {
    bar.setAttribute(Qt::WA_StyledBackground, true);
    bar.setAutoFillBackground(true);
    QPalette palette = bar.palette();
    palette.setColor(QPalette::Window, colors::messageBar);
    palette.setColor(QPalette::WindowText, Qt::white);
    bar.setPalette(palette);
}

}  // namespace toolkit
