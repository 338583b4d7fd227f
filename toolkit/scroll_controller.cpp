/*
 * Carries a scroll offset from one list widget to the next: attaching pushes the stored offset
 * into the new list's bar, whose later changes are written back.
 */
#include "toolkit/scroll_controller.h"

#include <QScrollBar>
#include <algorithm>
#include <cmath>

namespace toolkit {

void ScrollController::attach(QAbstractScrollArea* list) {
    if (_state->list == list) return;
    _state->list = list;
    if (!list) return;
    QScrollBar* bar = list->verticalScrollBar();
    // Set before connecting, so a bar whose range is still too short cannot overwrite the stored
    // offset with its clamped value.
    bar->setValue(int(std::lround(_state->offset)));
    std::weak_ptr<State> state = _state;
    QObject::connect(bar, &QScrollBar::valueChanged, list, [state, list](int value) {
        if (auto s = state.lock(); s && s->list == list) s->offset = value;
    });
}

double ScrollController::offset() const {
    return _state->list ? _state->list->verticalScrollBar()->value() : _state->offset;
}

void ScrollController::jumpTo(double offset) {
    QAbstractScrollArea* list = _state->list;
    if (!list) return;
    QScrollBar* bar = list->verticalScrollBar();
    const double clamped = std::clamp(offset, double(bar->minimum()), double(bar->maximum()));
    bar->setValue(int(std::lround(clamped)));
    _state->offset = bar->value();
}

}  // namespace toolkit
