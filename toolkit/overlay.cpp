/*
 * Keeps a stack of layer widgets in step with their builders. A request marks the entry dirty and
 * posts an update request to the window; the overlay filters the window's events and, when that
 * one arrives, builds the dirty entries before the window goes on to handle it. Each entry points
 * back to its overlay until the overlay is destroyed, and without that link it neither schedules a
 * build nor places its widget.
 */
#include "toolkit/overlay.h"

#include <tessa/engine/frame_scheduler.h>

#include <QCoreApplication>
#include <QEvent>
#include <QPainter>

namespace toolkit {

namespace {
// Nesting depth of layer builds in progress: they are the first phase of a frame.
int buildDepth = 0;

// A count, not a flag, because a build may create another overlay, whose constructor opens a phase
// of its own.
struct BuildPhase {
    BuildPhase() { ++buildDepth; }
    ~BuildPhase() { --buildDepth; }
};
}  // namespace

bool isPersistentCallbacks() {
    return buildDepth > 0 || tessa::FrameScheduler::instance().isProducingFrame();
}

void addPostFrameCallback(std::function<void()> callback) {
    tessa::FrameScheduler::instance().addPostFrameCallback(std::move(callback));
}

OverlayEntry::OverlayEntry(Builder builder) : _builder(std::move(builder)) {}

OverlayEntry::~OverlayEntry() {
    if (_widget && _overlay) delete _widget.data();
}

void OverlayEntry::markNeedsBuild() {
    _dirty = true;
    if (_overlay) _overlay->scheduleBuild();
}

void OverlayEntry::build() {
    // Cleared before the builder runs, so a request made by the builder itself is kept for a
    // further build.
    _dirty = false;
    ViewPtr view = _builder ? _builder() : nullptr;
    // An unchanged view keeps its live widget; if that widget was deleted elsewhere, the view
    // makes a new one.
    if (view == _view && (_widget || !view)) return;
    _view = std::move(view);
    // The old content leaves the layer first: its live state ends before the new one starts.
    if (_widget) delete _widget.data();
    _widget = _view ? _view->createWidget() : nullptr;
    if (_widget && _overlay) _overlay->place(*this);
}

Overlay::Overlay(std::vector<std::shared_ptr<OverlayEntry>> initialEntries, QWidget* parent)
    : QWidget(parent), _entries(std::move(initialEntries)) {
    BuildPhase phase;
    for (const auto& entry : _entries) {
        entry->_overlay = this;
        entry->build();
    }
}

// Entries may outlive the overlay through shared ownership. Once unlinked, they leave their
// widgets to be deleted as children of the overlay.
Overlay::~Overlay() {
    for (const auto& entry : _entries) entry->_overlay = nullptr;
}

void Overlay::place(OverlayEntry& entry) {
    QWidget* widget = entry.widget();
    widget->setParent(this);
    widget->setGeometry(rect());
    // Reparenting put the widget on top; raising all layers in list order restores the stack.
    restack();
    widget->show();
}

void Overlay::restack() {
    for (const auto& entry : _entries)
        if (entry->widget()) entry->widget()->raise();
}

void Overlay::resizeEvent(QResizeEvent*) {
    for (const auto& entry : _entries)
        if (entry->widget()) entry->widget()->setGeometry(rect());
}

void Overlay::scheduleBuild() {
    // The build runs when the window handles its next update request: the start of a frame.
    QWidget* target = window();
    if (target != _watchedWindow) {
        if (_watchedWindow) _watchedWindow->removeEventFilter(this);
        _watchedWindow = target;
        _watchedWindow->installEventFilter(this);
    }
    QCoreApplication::postEvent(target, new QEvent(QEvent::UpdateRequest), Qt::LowEventPriority);
}

bool Overlay::eventFilter(QObject* watched, QEvent* event) {
    if (watched == _watchedWindow && event->type() == QEvent::UpdateRequest) buildDirtyEntries();
    return QWidget::eventFilter(watched, event);
}

void Overlay::buildDirtyEntries() {
    const QPointer<Overlay> alive(this);
    BuildPhase phase;
    // A copy: a builder may not change the list, but a build may destroy this overlay.
    const auto entries = _entries;
    for (const auto& entry : entries) {
        if (!alive) return;
        if (entry->_dirty) entry->build();
    }
}

QImage Overlay::renderBelow(const QWidget* layer, const QRect& rect) const {
    const qreal ratio = devicePixelRatioF();
    // At ratio 2 a rect of 100 x 50 becomes an image of 200 x 100 pixels, still painted in logical
    // coordinates.
    QImage image((rect.size() * ratio), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    for (const auto& below : _entries) {
        if (below->widget() == layer) break;
        if (QWidget* widget = below->widget(); widget && widget->isVisible())
            widget->render(&painter, QPoint(), QRegion(rect.translated(-widget->pos())), QWidget::DrawChildren);
    }
    return image;
}

}  // namespace toolkit
