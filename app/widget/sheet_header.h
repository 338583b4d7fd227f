#pragma once

#include <QFont>
#include <QString>
#include <initializer_list>

class QLabel;
class QVBoxLayout;
class QWidget;

namespace app {

// What the player's bottom sheets share: black text on the sheet's light card, and a header
// with the title (and whatever follows it) at the left, the close cross at the right end, and a
// thin divider under it.
QLabel* sheetText(const QString& text, const QFont& font);

// Adds the header and its divider to `column`, the layout of `sheet`; the cross closes the route
// the sheet stands in. Returns the cross.
QWidget* addSheetHeader(QWidget* sheet, QVBoxLayout* column, std::initializer_list<QWidget*> title);

}  // namespace app
