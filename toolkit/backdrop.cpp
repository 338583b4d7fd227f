/*
 * Lays a still picture under a widget's own painting through a child object that filters the
 * widget's events. The child is found again by its object name, so no table of widgets is kept,
 * and it dies with its widget.
 */
#include "toolkit/backdrop.h"

#include <QEvent>
#include <QPainter>

namespace toolkit {

namespace {

constexpr const char* kBackdropName = "toolkit.backdrop";

class Backdrop : public QObject {
public:
    Backdrop(QWidget* widget, QImage background) : QObject(widget), _background(std::move(background)) {
        setObjectName(kBackdropName);
        widget->installEventFilter(this);
    }
    void setBackground(QImage background) { _background = std::move(background); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            auto* widget = static_cast<QWidget*>(watched);
            QPainter painter(widget);
            // An opaque widget isn't cleared before painting, so the picture replaces the old
            // pixels, alpha included, instead of blending with them.
            painter.setCompositionMode(QPainter::CompositionMode_Source);
            painter.drawImage(QPoint(0, 0), _background);
        }
        // The paint event must still reach the widget, which then draws its content over the
        // picture.
        return false;
    }

private:
    QImage _background;
};

Backdrop* backdropOf(const QWidget* widget) {
    return widget->findChild<Backdrop*>(kBackdropName, Qt::FindDirectChildrenOnly);
}

}  // namespace

void setBackdrop(QWidget* widget, const QImage& background) {
    // A second call swaps the picture in the existing child, so filters don't pile up on one
    // widget.
    if (Backdrop* backdrop = backdropOf(widget))
        backdrop->setBackground(background);
    else
        new Backdrop(widget, background);
    widget->setAttribute(Qt::WA_OpaquePaintEvent, true);
}

void clearBackdrop(QWidget* widget) {
    if (Backdrop* backdrop = backdropOf(widget)) {
        // Destroying the filter object also takes it off the widget's event filters.
        delete backdrop;
        widget->setAttribute(Qt::WA_OpaquePaintEvent, false);
        widget->update();
    }
}

bool hasBackdrop(const QWidget* widget) {
    return backdropOf(widget) != nullptr;
}

}  // namespace toolkit
