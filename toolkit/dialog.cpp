/*
 * Builds modal dialogs and shows them as routes. A column of optional title, content and button
 * bar goes into a rounded surface, which the route centres and fades. The route is created before
 * the buttons because each click handler passes it to the action's callback. The caller gets the
 * future that the navigator returns for the pushed route.
 */
#include "toolkit/dialog.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include "toolkit/colors.h"
#include "toolkit/display_settings.h"

namespace toolkit {

namespace {

using std::chrono::milliseconds;

constexpr int kInsetX = 40;
constexpr int kInsetY = 24;
constexpr int kMinWidth = 280;
constexpr int kRadius = 4;

// The white rounded surface of the dialog.
class DialogSurface : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(colors::white);
        painter.drawRoundedRect(QRectF(rect()), kRadius, kRadius);
    }
};

class DialogRoute : public Route {
public:
    DialogRoute(QWidget* surface, bool barrierDismissible)
        : Route(surface, barrierDismissible, QColor(0, 0, 0, 0x8A), milliseconds(150), milliseconds(150)),
          _fade(new QGraphicsOpacityEffect(surface)) {
        // The surface owns the effect from here on; the route keeps a plain pointer that is valid
        // only while the surface lives.
        surface->setGraphicsEffect(_fade);
    }

protected:
    // Centres the content at its preferred size within the insets, whatever the progress. In an
    // 800×600 route the area is 720×552; a hint of 200×150 is widened to 280×150 and placed at
    // (260, 225). The + 1 makes up for QRect::center() rounding down when the area's size is even.
    QRect contentGeometry(double) const override {
        const QRect area = rect().adjusted(kInsetX, kInsetY, -kInsetX, -kInsetY);
        const QSize hint = content()->sizeHint();
        // The lower bound shrinks with the area, since std::clamp needs it to be no greater than
        // the upper one: a route 300 wide gives a width of 220.
        const int width = std::clamp(hint.width(), std::min(kMinWidth, area.width()), std::max(0, area.width()));
        // Wrapped text needs more height when narrower, so the width has to be settled first.
        const int h = content()->hasHeightForWidth() ? content()->heightForWidth(width) : hint.height();
        const int height = std::min(h, std::max(0, area.height()));
        return QRect(area.center().x() - width / 2 + 1, area.center().y() - height / 2 + 1, width, height);
    }

    void applyTransition(double t) override {
        Route::applyTransition(t);
        _fade->setOpacity(t);
        // Fully shown, the surface paints directly.
        _fade->setEnabled(t < 1.0);
    }

private:
    QGraphicsOpacityEffect* _fade;
};

// The button is returned without a parent; the caller has to give it one.
QPushButton* textButton(const QString& text) {
    auto* button = new QPushButton(text);
    button->setFont(pixelFont(14, QFont::Medium));
    button->setCursor(Qt::PointingHandCursor);
    button->setFlat(true);
    button->setMinimumWidth(64);
    button->setStyleSheet(
        QStringLiteral("QPushButton { color: #2196F3; border: none; padding: 8px; background: transparent; }"
                       "QPushButton:hover { background: rgba(33, 150, 243, 20); }"
                       "QPushButton:pressed { background: rgba(33, 150, 243, 50); }"));
    return button;
}

}  // namespace

// Markup in the text is shown as typed. The label has no parent until it is handed over as a
// dialog's content, and its word wrap makes its height depend on the width it gets.
QWidget* dialogText(const QString& text) {
    auto* label = new QLabel();
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->setWordWrap(true);
    label->setFont(pixelFont(16));
    return label;
}

Future<QVariant> showDialog(const QWidget* context, DialogOptions options) {
    Navigator* navigator = Navigator::of(context);
    if (!navigator) {
        delete options.content;
        return Future<QVariant>::completed(QVariant());
    }

    auto* surface = new DialogSurface();
    auto* column = new QVBoxLayout(surface);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    if (!options.title.isEmpty()) {
        auto* title = new QLabel(surface);
        title->setTextFormat(Qt::PlainText);
        title->setText(options.title);
        title->setFont(pixelFont(options.titlePixelSize, QFont::Medium));
        // With content below, the holder's top margin of 16 makes the gap; a title alone closes
        // with 20 of its own.
        title->setContentsMargins(24, 24, 24, options.content ? 0 : 20);
        column->addWidget(title);
    }
    if (options.content) {
        auto* holder = new QWidget(surface);
        auto* holderLayout = new QVBoxLayout(holder);
        holderLayout->setContentsMargins(24, options.title.isEmpty() ? 20 : 16, 24, 24);
        holderLayout->addWidget(options.content);
        column->addWidget(holder);
    }
    auto* route = new DialogRoute(surface, options.barrierDismissible);
    if (!options.actions.empty()) {
        auto* bar = new QWidget(surface);
        auto* row = new QHBoxLayout(bar);
        row->setContentsMargins(8, 8, 8, 8);
        row->setSpacing(8);
        // The stretch takes up the spare width and pushes the buttons to the end of the row.
        row->addStretch(1);
        for (const DialogAction& action : options.actions) {
            QPushButton* button = textButton(action.text);
            button->setParent(bar);
            // The route is the connection's context, so the handler goes away with it. The
            // callback is copied because `options` is gone by the time of a click, and clicks that
            // arrive while the route is closing are ignored.
            QObject::connect(button, &QPushButton::clicked, route, [route, onPressed = action.onPressed] {
                if (onPressed && !route->isClosing()) onPressed(*route);
            });
            row->addWidget(button);
        }
        column->addWidget(bar);
    }
    return navigator->push(route);
}

}  // namespace toolkit
