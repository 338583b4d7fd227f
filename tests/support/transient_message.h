#pragma once

// The text of the transient message shown at the bottom of the window that holds a widget.
#include <toolkit/navigator.h>

#include <QLabel>
#include <QString>

namespace testing_support {

// The message shown now through the navigator that holds `context`, or an empty text.
inline QString shownMessage(const QWidget* context) {
    toolkit::Navigator* navigator = toolkit::Navigator::of(context);
    QWidget* shown = navigator ? navigator->currentMessage() : nullptr;
    if (!shown) return QString();
    auto* label = qobject_cast<QLabel*>(shown);
    if (!label) label = shown->findChild<QLabel*>();
    return label ? label->text() : QString();
}

}  // namespace testing_support
