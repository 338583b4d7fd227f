#pragma once

#include <QAbstractButton>
#include <QColor>

namespace toolkit {

// The close cross at the end of a sheet's header: a light disc under the pointer or while
// pressed, a ring when the keyboard has it.
class CloseButton : public QAbstractButton {
public:
    CloseButton(int size, QColor color, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QColor _color;
};

}  // namespace toolkit
