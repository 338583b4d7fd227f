#pragma once

#include <QPointer>
#include <QWidget>
#include <memory>

namespace toolkit {

// An immutable description of a piece of the interface that makes its live widget when it is
// placed. A layer keeps the widget for as long as it is handed the same view (by identity), so a
// view's live state survives rebuilds; a different view replaces the widget.
class View {
public:
    virtual ~View() = default;
    // Makes the live widget; the caller takes ownership.
    virtual QWidget* createWidget() const = 0;
};

using ViewPtr = std::shared_ptr<const View>;

// A view for a widget that exists already: placing it hands over that widget.
ViewPtr viewOfWidget(QWidget* widget);

}  // namespace toolkit
