/*
 * Makes the text labels of a sheet's header and sets them in a row above a one-pixel divider. The
 * labels from sheetText() start without a parent; addSheetHeader() gives them one by way of the
 * layouts.
 */
#include "widget/sheet_header.h"

#include <toolkit/close_button.h>
#include <toolkit/colors.h>
#include <toolkit/navigator.h>

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace app {

QLabel* sheetText(const QString& text, const QFont& font) {
    auto* label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, toolkit::colors::black);
    label->setPalette(palette);
    return label;
}

QWidget* addSheetHeader(QWidget* sheet, QVBoxLayout* column, std::initializer_list<QWidget*> title) {
    auto* header = new QHBoxLayout();
    header->setContentsMargins(16, 16, 16, 16);
    header->setSpacing(0);
    for (QWidget* part : title) header->addWidget(part, 0, Qt::AlignVCenter);
    header->addStretch(1);
    auto* close = new toolkit::CloseButton(24, toolkit::colors::black, sheet);
    // With `sheet` as the context, the connection ends when the sheet is destroyed, so the
    // captured pointer is not used after that.
    QObject::connect(close, &QAbstractButton::clicked, sheet, [sheet] {
        if (toolkit::Route* route = toolkit::Route::of(sheet)) route->close();
    });
    header->addWidget(close, 0, Qt::AlignVCenter);
    // Once `column` is installed on `sheet`, the labels in this row become the sheet's children
    // and are deleted with it.
    column->addLayout(header);

    auto* divider = new QWidget(sheet);
    divider->setFixedHeight(1);
    divider->setAutoFillBackground(true);
    QPalette dividerPalette = divider->palette();
    // Black at 31/255, about 12 %, so the sheet's own colour shows through.
    dividerPalette.setColor(QPalette::Window, QColor(0, 0, 0, 0x1F));
    divider->setPalette(dividerPalette);
    column->addWidget(divider);
    return close;
}

}  // namespace app
