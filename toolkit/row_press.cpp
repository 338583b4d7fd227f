/*
 * Turns the mouse events of an item view's viewport into a tap or a long press on a row. A left
 * press on a row notes it and starts the timer; the timer's end reports a long press, an earlier
 * release a tap. Whichever comes first takes the row and leaves -1, so one press gives at most one
 * signal.
 */
#include "toolkit/row_press.h"

#include <QApplication>
#include <QMouseEvent>

namespace toolkit {

RowPressRecognizer::RowPressRecognizer(QAbstractItemView* view)
    : QObject(view), _view(view), _viewport(view->viewport()) {
    _timer.setSingleShot(true);
    _timer.setTimerType(Qt::PreciseTimer);
    _timer.setInterval(kLongPressDuration);
    connect(&_timer, &QTimer::timeout, this, [this] {
        const int row = std::exchange(_row, -1);
        if (row >= 0) emit longPressed(row);
    });
    _viewport->installEventFilter(this);
}

void RowPressRecognizer::cancel() {
    _timer.stop();
    _row = -1;
}

bool RowPressRecognizer::eventFilter(QObject* watched, QEvent* event) {
    // Compared by address only: while the view is destroyed its viewport still gets events.
    if (watched != _viewport) return false;
    switch (event->type()) {
        case QEvent::MouseButtonPress: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            cancel();
            if (mouse->button() != Qt::LeftButton) break;
            const QModelIndex index = _view->indexAt(mouse->position().toPoint());
            if (!index.isValid()) break;
            _row = index.row();
            _pressAt = mouse->position().toPoint();
            _timer.start();
            break;
        }
        case QEvent::MouseMove: {
            if (_row < 0) break;
            const QPoint at = static_cast<QMouseEvent*>(event)->position().toPoint();
            // With a drag distance of 10, a move of 6 across and 5 down adds up to 11 and ends the
            // press. Empty space gives row -1, which differs too.
            if ((at - _pressAt).manhattanLength() > QApplication::startDragDistance() ||
                _view->indexAt(at).row() != _row)
                cancel();
            break;
        }
        case QEvent::MouseButtonRelease: {
            if (static_cast<QMouseEvent*>(event)->button() != Qt::LeftButton) break;
            const int row = std::exchange(_row, -1);
            // Read before the timer is stopped; afterwards each release would look held.
            const bool held = !_timer.isActive();
            _timer.stop();
            if (row >= 0 && !held) emit tapped(row);
            break;
        }
        case QEvent::Leave:
        case QEvent::Hide:
            cancel();
            break;
        default:
            break;
    }
    return false;
}

}  // namespace toolkit
