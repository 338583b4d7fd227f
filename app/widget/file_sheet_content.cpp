#include "widget/file_sheet_content.h"

#include <toolkit/close_button.h>
#include <toolkit/colors.h>
#include <toolkit/display_settings.h>
#include <toolkit/flat_button.h>
#include <toolkit/navigator.h>

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

namespace app {

namespace {

QLabel* blackText(const QString& text, const QFont& font) {
    auto* label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, toolkit::colors::black);
    label->setPalette(palette);
    return label;
}

}  // namespace

FileSheetContent::FileSheetContent(QStringList options, OnSelected onSelected, QWidget* parent)
    : QWidget(parent), options(std::move(options)), onSelected(std::move(onSelected)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // The header: title, two spaces, hint, and the close cross at the right end.
    auto* header = new QHBoxLayout();
    header->setContentsMargins(16, 16, 16, 16);
    header->setSpacing(0);
    header->addWidget(blackText(QStringLiteral("导入文件"), toolkit::pixelFont(16, QFont::Bold)), 0, Qt::AlignVCenter);
    header->addWidget(blackText(QStringLiteral("  "), toolkit::pixelFont(16)), 0, Qt::AlignVCenter);
    header->addWidget(blackText(QStringLiteral("建议先导入视频"), toolkit::pixelFont(12)), 0, Qt::AlignVCenter);
    header->addStretch(1);
    auto* close = new toolkit::CloseButton(24, toolkit::colors::black, this);
    _closeButton = close;
    connect(close, &QAbstractButton::clicked, this, [this] {
        if (toolkit::Route* route = toolkit::Route::of(this)) route->close();
    });
    header->addWidget(_closeButton, 0, Qt::AlignVCenter);
    column->addLayout(header);

    auto* divider = new QWidget(this);
    divider->setFixedHeight(1);
    divider->setAutoFillBackground(true);
    QPalette dividerPalette = divider->palette();
    dividerPalette.setColor(QPalette::Window, QColor(0, 0, 0, 0x1F));
    divider->setPalette(dividerPalette);
    column->addWidget(divider);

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
