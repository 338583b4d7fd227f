#include "widget/file_sheet_content.h"

#include <toolkit/colors.h>
#include <toolkit/display_settings.h>
#include <toolkit/flat_button.h>
#include <toolkit/navigator.h>

#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

#include "widget/sheet_header.h"

namespace app {

FileSheetContent::FileSheetContent(QStringList options, OnSelected onSelected, QWidget* parent)
    : QWidget(parent), options(std::move(options)), onSelected(std::move(onSelected)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // The header: title, two spaces, hint, and the close cross at the right end.
    _closeButton = addSheetHeader(this, column,
                                  {sheetText(QStringLiteral("导入文件"), toolkit::pixelFont(16, QFont::Bold)),
                                   sheetText(QStringLiteral("  "), toolkit::pixelFont(16)),
                                   sheetText(QStringLiteral("建议先导入视频"), toolkit::pixelFont(12))});

    // The rows fill the rest, each option's text centred.
    for (const QString& option : this->options) {
        auto* row = new toolkit::FlatButton(option, this);
        row->setFont(toolkit::pixelFont(16));
        row->setColors(toolkit::colors::black, toolkit::colors::card);
        row->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        row->setCursor(Qt::PointingHandCursor);
        connect(row, &QAbstractButton::clicked, this, [this, option] { choose(option); });
        column->addWidget(row, 1);
        _rows.append(row);
    }
}

QWidget* FileSheetContent::row(int index) const {
    return _rows.value(index);
}

void FileSheetContent::choose(const QString& option) {
    // Closed first, then told: the handler may open a dialog of its own.
    if (toolkit::Route* route = toolkit::Route::of(this)) {
        if (route->isClosing()) return;
        route->close();
    }
    if (onSelected) onSelected(option, this);
}

}  // namespace app
