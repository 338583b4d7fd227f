#include "zel_loading/src/widgets/indicator.h"

#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>
#include <cmath>

#include "zel_loading/src/spinkit/spinkit_widget.h"
#include "zel_loading/src/theme.h"

namespace app {

namespace {

constexpr int kOuterMargin = 50;

// The rounded surface of the box.
class BoxSurface : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(EasyLoadingTheme::backgroundColor());
        const double radius = EasyLoadingTheme::radius();
        painter.drawRoundedRect(QRectF(rect()), radius, radius);
    }
};

}  // namespace

QWidget* LoadingIndicator::createWidget() const {
    return new LoadingIndicatorState();
}

LoadingIndicatorState::LoadingIndicatorState()
    : _size(EasyLoading::instance().indicatorSize), _color(EasyLoadingTheme::indicatorColor()) {
    build();
}

void LoadingIndicatorState::build() {
    // The kind's spinner from the table, held at most as wide as the table says.
    const IndicatorSelection selection = indicatorSelection(EasyLoadingTheme::indicatorType());
    delete _spinner;
    _spinner = selection.make(_color, _size);
    _spinner->setParent(this);
    _maxWidth = selection.widthFactor * _size;
    _spinner->show();
    updateGeometry();
}

QSize LoadingIndicatorState::sizeHint() const {
    if (!_spinner) return QSize();
    const QSize hint = _spinner->sizeHint();
    // The width limit is for the spinner's box; a spinner that draws past its box keeps that margin.
    const auto* spinKit = qobject_cast<const SpinKitWidget*>(_spinner);
    const double overflow = spinKit ? spinKit->overflow() : 0.0;
    const int limit = int(std::ceil(_maxWidth + 2.0 * overflow));
    return QSize(std::min(hint.width(), limit), hint.height());
}

void LoadingIndicatorState::resizeEvent(QResizeEvent*) {
    if (!_spinner) return;
    const QSize hint = _spinner->sizeHint();
    const int width = std::min(hint.width(), this->width());
    _spinner->setGeometry((this->width() - width) / 2, (height() - hint.height()) / 2, width, hint.height());
}

namespace detail {

Indicator::Indicator(const toolkit::ViewPtr& indicator, std::optional<QString> status, QWidget* parent)
    : QWidget(parent) {
    // The outer margin around the box.
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(kOuterMargin, kOuterMargin, kOuterMargin, kOuterMargin);
    // The box with its inner padding.
    _surface = new BoxSurface(this);
    outer->addWidget(_surface, 0, Qt::AlignCenter);
    // In the box, a column only as tall as its content, centred.
    auto* column = new QVBoxLayout(_surface);
    column->setContentsMargins(EasyLoadingTheme::contentPadding());
    column->setSpacing(0);
    column->setSizeConstraint(QLayout::SetMinimumSize);
    _holder = indicator->createWidget();
    _holder->setParent(_surface);
    const bool hasText = status.has_value() && !status->isEmpty();
    auto* holderBox = new QWidget(_surface);
    auto* holderLayout = new QVBoxLayout(holderBox);
    holderLayout->setContentsMargins(hasText ? EasyLoadingTheme::textPadding() : QMargins());
    holderLayout->addWidget(_holder, 0, Qt::AlignHCenter);
    column->addWidget(holderBox, 0, Qt::AlignHCenter);
    if (status.has_value()) {
        auto* text = new QLabel(_surface);
        text->setTextFormat(Qt::PlainText);
        text->setText(*status);
        QFont font;  // only the size is set: the rest comes from the surrounding text style
        font.setPixelSize(int(std::lround(EasyLoadingTheme::fontSize())));
        text->setFont(font);
        QPalette palette = text->palette();
        palette.setColor(QPalette::WindowText, EasyLoadingTheme::indicatorColor());
        text->setPalette(palette);
        text->setAlignment(EasyLoadingTheme::textAlign());
        column->addWidget(text, 0, Qt::AlignHCenter);
    }
}

}  // namespace detail

}  // namespace app
