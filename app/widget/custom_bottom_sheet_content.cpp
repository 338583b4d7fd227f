/*
 * Lays out a header, a thin divider and a scrolling list, and turns presses on the list into calls
 * of the two stored actions. RecordsModel reads the widget's own `files` by reference and supplies
 * each row's name and number; RecordDelegate paints them. The press recognizer reports bare row
 * numbers, which the lambdas check against `files` before they pass an entry on. Since `files` is
 * const and filled before the model is made, the model has no changes to signal.
 */
#include "widget/custom_bottom_sheet_content.h"

#include <toolkit/close_button.h>
#include <toolkit/colors.h>
#include <toolkit/display_settings.h>
#include <toolkit/navigator.h>
#include <toolkit/row_press.h>

#include <QAbstractButton>
#include <QAbstractListModel>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QPainter>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

namespace app {

namespace {

const QColor kTextColor{0x21, 0x21, 0x21};
const QColor kDividerColor{0xE0, 0xE0, 0xE0};

// The entries, one row each: "#" and the position counted from 1, and the base name.
class RecordsModel : public QAbstractListModel {
public:
    explicit RecordsModel(const std::vector<FileDataModel>& files, QObject* parent)
        : QAbstractListModel(parent), _files(files) {}

    // The list is flat: only the invalid root index has children, so a valid parent gets 0.
    int rowCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : int(_files.size()); }
    QVariant data(const QModelIndex& index, int role) const override {
        // An empty QVariant reads as an empty string in the delegate, so such an index paints no
        // text.
        if (!index.isValid() || index.row() >= int(_files.size())) return {};
        if (role == Qt::DisplayRole) return _files[index.row()].fileName;
        if (role == Qt::UserRole) return QStringLiteral("#%1").arg(index.row() + 1);
        return {};
    }

private:
    // Only a reference, so the vector must outlive each call of rowCount() and data().
    const std::vector<FileDataModel>& _files;
};

// A list row: the leading number, then the title, both painted as plain text.
class RecordDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override {
        // Width 0 asks for no horizontal room; the list view stretches each row to its viewport.
        return QSize(0, CustomBottomSheetContent::kRowHeight);
    }
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        // The view uses one painter for many rows, so the pen and font set here must not leak into
        // the next row.
        painter->save();
        if (option.state & QStyle::State_MouseOver) painter->fillRect(option.rect, QColor(0, 0, 0, 0x0A));
        painter->setPen(kTextColor);
        const QRect row = option.rect.adjusted(16, 0, -16, 0);
        painter->setFont(toolkit::pixelFont(14));
        // The number column is 40 wide and the title starts 56 in, which leaves a gap of 16. In a
        // row 360 wide at x = 0, the number starts at 16 and the title at 72, with 272 left for
        // the name.
        const QRect leading(row.left(), row.top(), 40, row.height());
        painter->drawText(leading, Qt::AlignVCenter | Qt::AlignLeft, index.data(Qt::UserRole).toString());
        painter->setFont(toolkit::pixelFont(16));
        const QRect title = row.adjusted(56, 0, 0, 0);
        // Measured after the 16-pixel font is set, since fontMetrics() follows the painter's
        // current font. Eliding in the middle keeps both ends of a long name readable.
        const QString name = painter->fontMetrics().elidedText(index.data().toString(), Qt::ElideMiddle, title.width());
        painter->drawText(title, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, name);
        painter->restore();
    }
};

QLabel* headerLabel(const QString& text, int pixelSize, QFont::Weight weight, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->setFont(toolkit::pixelFont(pixelSize, weight));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, kTextColor);
    label->setPalette(palette);
    return label;
}

}  // namespace

// The parameters share the members' names and have been moved from once the body runs. The body
// and its lambdas therefore write `this->files`; the bare name would mean the emptied parameter.
CustomBottomSheetContent::CustomBottomSheetContent(std::vector<FileDataModel> files, Action onItemTap,
                                                   Action onItemLongPress, QWidget* parent)
    : QWidget(parent),
      files(std::move(files)),
      onItemTap(std::move(onItemTap)),
      onItemLongPress(std::move(onItemLongPress)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // The header: title, two spaces, the hint, and the close cross at the far right.
    auto* header = new QWidget(this);
    auto* line = new QHBoxLayout(header);
    line->setContentsMargins(16, 8, 8, 8);
    line->setSpacing(0);
    auto* title = headerLabel(QStringLiteral("播放记录"), 16, QFont::Bold, header);
    title->setObjectName(QStringLiteral("sheetTitle"));
    // The gap is text in the title's font, so the layout's own spacing stays 0.
    auto* spaces = headerLabel(QStringLiteral("  "), 16, QFont::Bold, header);
    auto* hint = headerLabel(QStringLiteral("长按删除"), 12, QFont::Normal, header);
    hint->setObjectName(QStringLiteral("sheetHint"));
    // Baseline alignment makes the 16-pixel title and the 12-pixel hint sit on one line of
    // writing.
    line->addWidget(title, 0, Qt::AlignBaseline);
    line->addWidget(spaces, 0, Qt::AlignBaseline);
    line->addWidget(hint, 0, Qt::AlignBaseline);
    line->addStretch(1);
    auto* close = new toolkit::CloseButton(40, kTextColor, header);
    _close = close;
    line->addWidget(close, 0, Qt::AlignVCenter);
    // The route is looked up at the click, not at construction, when the widget may not stand in
    // one yet.
    connect(close, &QAbstractButton::clicked, this, [this] {
        if (toolkit::Route* route = toolkit::Route::of(this)) route->close();
    });
    column->addWidget(header);

    auto* divider = new QWidget(this);
    divider->setObjectName(QStringLiteral("divider"));
    divider->setFixedHeight(1);
    // A plain QWidget does not paint its palette's Window colour unless it fills its background.
    divider->setAutoFillBackground(true);
    QPalette dividerPalette = divider->palette();
    dividerPalette.setColor(QPalette::Window, kDividerColor);
    divider->setPalette(dividerPalette);
    column->addWidget(divider);

    _list = new QListView(this);
    _list->setFrameShape(QFrame::NoFrame);
    // Lets the view measure one row for all; this holds because the delegate's sizeHint() is
    // constant.
    _list->setUniformItemSizes(true);
    _list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    _list->setSelectionMode(QAbstractItemView::NoSelection);
    _list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Tracking and hover let the view notice the pointer without a pressed button, which the
    // delegate needs for its State_MouseOver tint.
    _list->setMouseTracking(true);
    _list->viewport()->setAttribute(Qt::WA_Hover, true);
    _list->viewport()->setAutoFillBackground(false);
    _list->setAutoFillBackground(false);
    // setModel() and setItemDelegate() take no ownership, so the list is passed as the parent to
    // delete both.
    _list->setModel(new RecordsModel(this->files, _list));
    _list->setItemDelegate(new RecordDelegate(_list));
    column->addWidget(_list, 1);

    auto* presses = new toolkit::RowPressRecognizer(_list);
    connect(presses, &toolkit::RowPressRecognizer::tapped, this, [this](int row) {
        if (row < 0 || row >= int(this->files.size())) return;
        // A local copy, so the handler's entry does not depend on the vector while it runs.
        const FileDataModel entry = this->files[row];
        // The tap closes the sheet first, then acts.
        if (toolkit::Route* route = toolkit::Route::of(this)) route->close();
        // Calling an empty std::function would throw, so an action left unset is skipped.
        if (this->onItemTap) this->onItemTap(entry);
    });
    connect(presses, &toolkit::RowPressRecognizer::longPressed, this, [this](int row) {
        if (row < 0 || row >= int(this->files.size())) return;
        // This passes a reference into the sheet's own vector; a handler that needs the entry
        // after the sheet is gone must copy it.
        if (this->onItemLongPress) this->onItemLongPress(this->files[row]);
    });
}

}  // namespace app
