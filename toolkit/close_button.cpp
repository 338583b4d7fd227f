/*
 * Paints a cross button in layers chosen by its state: the disc first, the cross over it and the
 * focus ring last.
 */
#include "toolkit/close_button.h"

#include <QPainter>
#include <algorithm>

#include "toolkit/colors.h"

namespace toolkit {

CloseButton::CloseButton(int size, QColor color, QWidget* parent) : QAbstractButton(parent), _color(color) {
    setFixedSize(size, size);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setToolTip(QStringLiteral("关闭"));
    setAccessibleName(QStringLiteral("关闭"));
}

void CloseButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (isDown() || underMouse()) {
        painter.setPen(Qt::NoPen);
        // Black at low alpha darkens whatever lies behind; pressed is stronger than hovered.
        painter.setBrush(QColor(0, 0, 0, isDown() ? 0x22 : 0x10));
        painter.drawEllipse(rect().adjusted(2, 2, -2, -2));
    }
    painter.setPen(QPen(_color, 2, Qt::SolidLine, Qt::RoundCap));
    const QPointF c = QRectF(rect()).center();
    // Half the cross's extent: capped at 7, otherwise leaving 6 pixels to the edge. A size of 24
    // gives 6, a size of 40 gives 7.
    const double r = std::min(7.0, width() / 2.0 - 6);
    painter.drawLine(c + QPointF(-r, -r), c + QPointF(r, r));
    painter.drawLine(c + QPointF(-r, r), c + QPointF(r, -r));
    if (hasFocus()) {
        painter.setPen(QPen(colors::blue, 1));
        // The disc's brush may still be set and would fill the ring over the cross.
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(rect().adjusted(1, 1, -1, -1));
    }
}

}  // namespace toolkit
