/*
 * Paints a button as a rounded face with a centred one-line label and derives its preferred size
 * from the label's text.
 */
#include "toolkit/flat_button.h"

#include <QPainter>
#include <QPainterPath>

namespace toolkit {

namespace {
constexpr double kCornerRadius = 4.0;
}

FlatButton::FlatButton(const QString& text, QWidget* parent) : QAbstractButton(parent) {
    setText(text);
    setCursor(Qt::PointingHandCursor);
}

void FlatButton::setColors(QColor label, QColor face) {
    _label = label;
    _face = face;
    update();
}

QSize FlatButton::sizeHint() const {
    const QSize text = fontMetrics().size(Qt::TextSingleLine, this->text());
    // Leaves 16 pixels at each side and 8 above and below, with a height of at least 36: text of
    // 50×17 gives 82×36.
    return QSize(text.width() + 32, std::max(36, text.height() + 16));
}

void FlatButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath face;
    face.addRoundedRect(QRectF(rect()), kCornerRadius, kCornerRadius);
    // Filling the path draws no outline, so the pen matters only for the label.
    painter.fillPath(face, _face);
    painter.setPen(_label);
    painter.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, text());
}

}  // namespace toolkit
