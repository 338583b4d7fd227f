#pragma once

#include <QAbstractButton>
#include <QColor>

namespace toolkit {

// A text button with a flat face of one colour in every state and a coloured label.
// Painted directly: no style sheet, so creating many is cheap.
class FlatButton : public QAbstractButton {
    Q_OBJECT
public:
    FlatButton(const QString& text, QWidget* parent = nullptr);

    void setColors(QColor label, QColor face);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor _label;
    QColor _face;
};

}  // namespace toolkit
