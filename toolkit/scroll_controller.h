#pragma once

#include <QAbstractScrollArea>
#include <QPointer>
#include <memory>

namespace toolkit {

// The scroll position of one list, kept by its owner across rebuilds of the list: a list made
// anew attaches itself and takes the position over, so a rebuild never resets it.
class ScrollController {
public:
    // The list that shows the position now (a newer list replaces an older one).
    void attach(QAbstractScrollArea* list);
    bool hasClients() const { return !_state->list.isNull(); }

    // The offset in logical pixels from the top of the list.
    double offset() const;
    // Moves to `offset` at once, without animation, clamped to the list's extent. Does nothing
    // while no list is attached.
    void jumpTo(double offset);

private:
    // Shared with the attached list's scroll bar, which may outlive this controller.
    struct State {
        QPointer<QAbstractScrollArea> list;
        double offset = 0;
    };
    std::shared_ptr<State> _state = std::make_shared<State>();
};

}  // namespace toolkit
