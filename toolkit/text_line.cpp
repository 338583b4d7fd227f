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
    _cacheValid = false;
    updateGeometry();
    update();
}

QSize TextLine::sizeHint() const {
    const QFontMetrics metrics = fontMetrics();
    return {metrics.horizontalAdvance(_text), metrics.height()};
}

void TextLine::render() {
    ++_renderCount;
    const qreal dpr = devicePixelRatioF();
    _cache = QPixmap((QSizeF(size()) * dpr).toSize());
    _cache.setDevicePixelRatio(dpr);
    _cache.fill(Qt::transparent);
    QPainter painter(&_cache);
    painter.setFont(font());
    painter.setPen(_color);
    // Plain text, never read as markup.
    painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, _text);
    _cacheValid = true;
}

void TextLine::paintEvent(QPaintEvent*) {
    if (!_cacheValid) render();
    QPainter painter(this);
    painter.drawPixmap(0, 0, _cache);
}

void TextLine::resizeEvent(QResizeEvent*) {
    _cacheValid = false;
}

}  // namespace toolkit
