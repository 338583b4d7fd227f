#pragma once

#include <QString>
#include <QVariant>
#include <QWidget>
#include <functional>
#include <vector>

#include "toolkit/completer.h"
#include "toolkit/navigator.h"

namespace toolkit {

// A text button at the foot of a dialog. `onPressed` gets the dialog's route, to close it.
struct DialogAction {
    QString text;
    std::function<void(Route& dialog)> onPressed;
};

struct DialogOptions {
    QString title;
    int titlePixelSize = 20;
    // The dialog takes it over; nullptr for none.
    QWidget* content = nullptr;
    std::vector<DialogAction> actions;
    // A click outside the dialog closes it (with no result).
    bool barrierDismissible = true;
};

// Opens a modal dialog over everything that the navigator holding `context` shows, and returns
// its completion (the result it is closed with). Without a navigator nothing opens and the
// result is an invalid QVariant at once.
Future<QVariant> showDialog(const QWidget* context, DialogOptions options);

// A plain-text paragraph for a dialog's content.
QWidget* dialogText(const QString& text);

}  // namespace toolkit
