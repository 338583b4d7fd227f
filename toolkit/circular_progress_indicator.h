#pragma once

#include <QColor>
#include <QVariantAnimation>
#include <QWidget>

namespace toolkit {

// An indeterminate spinning arc. It animates only while it is visible.
class CircularProgressIndicator : public QWidget {
    Q_OBJECT
public:
    explicit CircularProgressIndicator(QColor color, QWidget* parent = nullptr);

    QSize sizeHint() const override { return QSize(36, 36); }
    QColor color() const { return _color; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QColor _color;
    QVariantAnimation _rotation;
};

}  // namespace toolkit
