#include "zel_loading/src/animations/animation.h"

#include <QGraphicsEffect>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

namespace app::detail {

namespace {

// Opacity, scale about the centre and a vertical shift, applied to the rendered box.
class BoxEffect : public QGraphicsEffect {
public:
    using QGraphicsEffect::QGraphicsEffect;

    void setFrame(const BoxFrame& frame) {
        _frame = frame;
        update();
    }

protected:
    void draw(QPainter* painter) override {
        if (_frame.opacity <= 0.0 || _frame.scale <= 0.0) return;
        QPoint offset;
        const QPixmap pixmap =
            sourcePixmap(Qt::LogicalCoordinates, &offset, QGraphicsEffect::PadToEffectiveBoundingRect);
        const QRectF bounds = sourceBoundingRect(Qt::LogicalCoordinates);
        painter->save();
        painter->setOpacity(painter->opacity() * _frame.opacity);
        painter->translate(bounds.center());
        painter->scale(_frame.scale, _frame.scale);
        painter->translate(-bounds.center());
        painter->translate(0.0, _frame.shift * bounds.height());
        painter->drawPixmap(offset, pixmap);
        painter->restore();
    }

private:
    BoxFrame _frame;
};

}  // namespace

QWidget* animatedBox(QWidget* child, toolkit::AnimationController* controller,
                     std::function<BoxFrame(double value)> frame) {
    auto* box = new QWidget();
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(child);
    const QPointer<QWidget> alive(box);
    const auto apply = [alive, controller, frame] {
        if (!alive) return;
        const BoxFrame f = frame(controller->value());
        const bool identity = f.opacity >= 1.0 && f.scale == 1.0 && f.shift == 0.0;
        // At the identity the box has no effect at all, not even a disabled one: only then may
        // the widgets inside it repaint on their own without the content below.
        if (identity) {
            if (alive->graphicsEffect()) alive->setGraphicsEffect(nullptr);
            return;
        }
        auto* effect = static_cast<BoxEffect*>(alive->graphicsEffect());
        if (!effect) {
            effect = new BoxEffect(alive);
            alive->setGraphicsEffect(effect);
        }
        effect->setFrame(f);
    };
    apply();
    const auto id = controller->addListener(apply);
    QObject::connect(box, &QObject::destroyed, controller, [controller, id] { controller->removeListener(id); });
    return box;
}

}  // namespace app::detail
