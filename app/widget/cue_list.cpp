#include "widget/cue_list.h"

#include <toolkit/colors.h>
#include <toolkit/display_settings.h>

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>

#include "study/cue_stops.h"

namespace app {

namespace {

constexpr int kPaddingX = 16;
constexpr int kPaddingY = 8;
constexpr int kGap = 16;
constexpr int kLineGap = 4;
// As long as a finger must rest for a long press; a move farther than the slop is a scroll.
constexpr int kLongPressMs = 500;
constexpr int kTouchSlop = 18;

// Paints one cue row: "N." at its start, the time span above the cue's text. Everything is drawn
// as plain text; nothing is laid out for rows that are not painted.
class CueRowDelegate : public QStyledItemDelegate {
public:
    CueRowDelegate(const CueListView* view, QObject* parent)
        : QStyledItemDelegate(parent),
          _view(view),
          _numberFont(toolkit::pixelFont(16, QFont::Medium)),
          _timeFont(toolkit::pixelFont(12)),
          _textFont(toolkit::pixelFont(16, QFont::Medium)) {
        connect(view->cueModel(), &QAbstractItemModel::modelReset, this, [this] { _textHeights.clear(); });
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override {
        return QSize(option.rect.width(), CueListView::kRowHeight);
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const Subtitle& cue = _view->cueModel()->subtitles().at(std::size_t(index.row()));
        const QRect row = option.rect;
        painter->save();
        painter->setClipRect(row);
        if (index.row() == _view->pressedRow()) painter->fillRect(row, QColor(128, 128, 128, 40));
        if (option.state & QStyle::State_HasFocus) {
            painter->setPen(QPen(toolkit::colors::lightBlue, 1, Qt::DotLine));
            painter->drawRect(row.adjusted(0, 0, -1, -1));
        }

        const QRect inner = row.adjusted(kPaddingX, kPaddingY, -kPaddingX, -kPaddingY);
        // The number, at the row's start, centred in its height.
        const QString number = QString::number(cue.index) + QLatin1Char('.');
        painter->setFont(_numberFont);
        painter->setPen(toolkit::colors::lightBlue);
        const int numberWidth = QFontMetrics(_numberFont).horizontalAdvance(number);
        painter->drawText(QRect(inner.left(), inner.top(), numberWidth, inner.height()),
                          Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, number);

        // The time span and, under it, the text over as many lines as it has, centred as a
        // block while they fit and from the top when they do not.
        const int left = inner.left() + numberWidth + kGap;
        const QRect column(left, inner.top(), std::max(0, inner.right() + 1 - left), inner.height());
        const QString times = shortDurationText(shifted(cue.startTime, _view->offset())) + QStringLiteral(" - ") +
                              shortDurationText(shifted(cue.endTime, _view->offset()));
        const QFontMetrics timeMetrics(_timeFont);
        const int flags = Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap;
        const int blockHeight = timeMetrics.height() + kLineGap + textHeight(index.row(), cue.text, column.width());
        const int top = column.top() + std::max(0, (column.height() - blockHeight) / 2);

        painter->setFont(_timeFont);
        painter->setPen(toolkit::colors::blueGrey);
        painter->drawText(QRect(column.left(), top, column.width(), timeMetrics.height()),
                          Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, times);
        if (!cue.text.isEmpty()) {
            painter->setFont(_textFont);
            painter->setPen(toolkit::colors::lightBlue);
            const int textTop = top + timeMetrics.height() + kLineGap;
            painter->drawText(QRect(column.left(), textTop, column.width(), column.bottom() + 1 - textTop), flags,
                              cue.text);
        }
        // Over the padding only, so nothing else of the row moves or changes.
        if (index.row() == _view->playingRow())
            painter->fillRect(QRect(row.left(), row.top(), CueListView::kPlayingBarWidth, row.height()),
                              toolkit::colors::lightBlue);
        painter->restore();
    }

private:
    // The wrapped height of a cue's text at `width`, measured once per row and width: a row
    // scrolled into view again is only drawn, not measured.
    int textHeight(int row, const QString& text, int width) const {
        if (text.isEmpty()) return 0;
        if (width != _measuredWidth || _textHeights.size() != _view->cueModel()->subtitles().size()) {
            _measuredWidth = width;
            _textHeights.assign(_view->cueModel()->subtitles().size(), -1);
        }
        int& height = _textHeights[std::size_t(row)];
        if (height < 0)
            height = QFontMetrics(_textFont)
                         .boundingRect(QRect(0, 0, width, 100000), Qt::AlignLeft | Qt::TextWordWrap, text)
                         .height();
        return height;
    }

    const CueListView* _view;
    mutable std::vector<int> _textHeights;
    mutable int _measuredWidth = -1;
    QFont _numberFont;
    QFont _timeFont;
    QFont _textFont;
};

}  // namespace

bool CueListModel::setSubtitles(const std::vector<Subtitle>& subtitles) {
    if (subtitles == _subtitles) return false;
    beginResetModel();
    _subtitles = subtitles;
    endResetModel();
    return true;
}

int CueListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(_subtitles.size());
}

QVariant CueListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return QVariant();
    const Subtitle& cue = _subtitles[std::size_t(index.row())];
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole) return cue.text;
    return QVariant();
}

CueListView::CueListView(QWidget* parent) : QListView(parent), _model(new CueListModel(this)) {
    setModel(_model);
    setItemDelegate(new CueRowDelegate(this, this));
    // Every row has the same height: the view measures one and never lays out the others.
    setUniformItemSizes(true);
    setLayoutMode(QListView::SinglePass);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    verticalScrollBar()->setSingleStep(CueListView::kRowHeight / 3);
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setFrameShape(QFrame::NoFrame);
    setMouseTracking(false);
    // The page's own background shows through.
    setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);
    setAttribute(Qt::WA_TranslucentBackground);
    viewport()->setAttribute(Qt::WA_TranslucentBackground);

    _longPressTimer.setSingleShot(true);
    _longPressTimer.setInterval(kLongPressMs);
    connect(&_longPressTimer, &QTimer::timeout, this, [this] {
        const int row = _pressedRow;
        cancelPress();
        if (row >= 0) emit longPressed(row);
    });
}

bool CueListView::setSubtitles(const std::vector<Subtitle>& subtitles) {
    // New cues keep the place the list was scrolled to, as far as the new list reaches.
    const int offset = verticalScrollBar()->value();
    if (!_model->setSubtitles(subtitles)) return false;
    cancelPress();
    _playingRow = -1;
    executeDelayedItemsLayout();
    verticalScrollBar()->setValue(offset);
    return true;
}

void CueListView::setOffset(std::chrono::microseconds offset) {
    if (offset == _offset) return;
    _offset = offset;
    viewport()->update();
}

void CueListView::setPlayingRow(int row) {
    if (row == _playingRow) return;
    const int before = _playingRow;
    _playingRow = row;
    if (before >= 0) viewport()->update(visualRect(_model->index(before)));
    if (row >= 0) viewport()->update(visualRect(_model->index(row)));
}

void CueListView::cancelPress() {
    _longPressTimer.stop();
    if (_pressedRow >= 0) viewport()->update(visualRect(_model->index(_pressedRow)));
    _pressedRow = -1;
    setState(NoState);
}

void CueListView::mousePressEvent(QMouseEvent* event) {
    cancelPress();
    if (event->button() != Qt::LeftButton) return;
    const QModelIndex index = indexAt(event->position().toPoint());
    if (!index.isValid()) return;
    setFocus(Qt::MouseFocusReason);
    // The row becomes the current one where it stands: a list that scrolled a partly shown row
    // into view would move under the pointer, and the next tap would land on another row.
    const bool scrollsToCurrent = hasAutoScroll();
    setAutoScroll(false);
    setCurrentIndex(index);
    setAutoScroll(scrollsToCurrent);
    _pressedRow = index.row();
    _pressPosition = event->position().toPoint();
    _longPressTimer.start();
    viewport()->update(visualRect(index));
}

void CueListView::mouseMoveEvent(QMouseEvent* event) {
    if (_pressedRow < 0) return;
    if ((event->position().toPoint() - _pressPosition).manhattanLength() > kTouchSlop) cancelPress();
}

void CueListView::mouseReleaseEvent(QMouseEvent* event) {
    if (_pressedRow < 0 || event->button() != Qt::LeftButton) return;
    const int row = _pressedRow;
    const bool onRow = indexAt(event->position().toPoint()).row() == row;
    cancelPress();
    if (onRow) emit tapped(row);
}

// A second click is another tap, not an edit.
void CueListView::mouseDoubleClickEvent(QMouseEvent* event) {
    mousePressEvent(event);
}

void CueListView::keyPressEvent(QKeyEvent* event) {
    const QModelIndex current = currentIndex();
    if (current.isValid() &&
        (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space)) {
        emit tapped(current.row());
        return;
    }
    if (current.isValid() && event->key() == Qt::Key_Menu) {
        emit longPressed(current.row());
        return;
    }
    QListView::keyPressEvent(event);
}

}  // namespace app
