#pragma once

#include <QColor>
#include <QVariant>
#include <QWidget>

#include "toolkit/colors.h"
#include "toolkit/completer.h"
#include "toolkit/navigator.h"

namespace toolkit {

struct BottomSheetOptions {
    // The sheet takes it over; it fills the sheet. Its rows reach the sheet with Route::of(row).
    QWidget* content = nullptr;
    // The sheet's height as a share of the window's height.
    double heightFactor = 0.5;
    QColor color = colors::card;
    // A click above the sheet closes it (with no result).
    bool barrierDismissible = true;
};

// Opens a modal bottom sheet that slides up from the bottom edge of the navigator holding
// `context`, and returns its completion. Without a navigator nothing opens and the result is an
// invalid QVariant at once.
Future<QVariant> showModalBottomSheet(const QWidget* context, BottomSheetOptions options);

}  // namespace toolkit
