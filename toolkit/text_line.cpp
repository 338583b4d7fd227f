/*
 * Sizes a widget to its text by the font's metrics and paints it through a cache that new text
 * invalidates.
 */
#include "toolkit/text_line.h"

#include <QPainter>

namespace toolkit {

TextLine::TextLine(QFont font, QColor color, QWidget* parent) : QWidget(parent), _color(color) {
    setFont(font);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void TextLine::setText(const QString& text) {
    if (text == _text) return;
    _text = text;
    _cache.invalidate();
    // The fixed size policy holds the widget to its size hint, which depends on the text, so the
    // layout must ask for it again.
    updateGeometry();
    update();
}

QSize TextLine::sizeHint() const {
    const QFontMetrics metrics = fontMetrics();
    return {metrics.horizontalAdvance(_text), metrics.height()};
}

void TextLine::paintEvent(QPaintEvent*) {
    _cache.paint(this, [this](QPainter& painter) {
        painter.setFont(font());
        painter.setPen(_color);
        // Plain text, never read as markup.
        painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, _text);
    });
}

}  // namespace toolkit
