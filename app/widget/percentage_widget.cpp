/*
 * Draws a line of text on a dark rounded box in the middle of its parent, driven by two callbacks
 * that the constructor installs. Each stores its new state and runs build(), which shows or hides,
 * sizes and places the widget; paintEvent() only draws what is stored.
 */
#include "widget/percentage_widget.h"

#include <toolkit/display_settings.h>

#include <QPainter>
#include <QPainterPath>

namespace app {

namespace {
constexpr int kPadding = 8;
constexpr double kRadius = 5;
const QColor kBackground(0, 0, 0, 0xDD);  // black at 87 %
constexpr int kTextSize = 14;
}  // namespace

PercentageWidget::PercentageWidget(QWidget* parent) : QWidget(parent) {
    // Mouse input passes through to what lies beneath, so the bubble cannot interrupt a drag.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFont(toolkit::pixelFont(kTextSize));
    // A new text also brings the bubble on stage, without a call of `offstageCallback`.
    percentageCallback = [this](const QString& text) {
        _text = text;
        _offstage = false;
        build();
    };
    offstageCallback = [this](bool offstage) {
        _offstage = offstage;
        build();
    };
    build();
}

QSize PercentageWidget::sizeHint() const {
    const QSize text = fontMetrics().size(Qt::TextSingleLine, _text);
    return text + QSize(2 * kPadding, 2 * kPadding);
}

void PercentageWidget::build() {
    // Offstage: neither laid out nor drawn.
    setVisible(!_offstage);
    if (_offstage || !parentWidget()) return;
    const QSize size = sizeHint();
    const QRect area = parentWidget()->rect();
    // In a 400 × 300 parent the centre is (199, 149), so an 80 × 30 bubble starts at (159, 134).
    setGeometry(QRect(area.center() - QPoint(size.width() / 2, size.height() / 2), size));
    raise();
    update();
}

void PercentageWidget::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(kBackground);
    painter.drawRoundedRect(QRectF(rect()), kRadius, kRadius);
    painter.setPen(Qt::white);
    painter.drawText(rect().adjusted(kPadding, kPadding, -kPadding, -kPadding), Qt::AlignCenter | Qt::TextSingleLine,
                     _text);
}

}  // namespace app
