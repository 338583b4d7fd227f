#pragma once

#include <QAbstractButton>
#include <QColor>

namespace toolkit {

// The pictures the icon buttons can show, drawn from a 24 x 24 design.
enum class Glyph { lockOutline, lockOpenOutline, arrowBackIos, fullscreen, fullscreenExit };

// A button that shows one glyph at `iconSize` logical pixels with `padding` around it; it
// draws no face of its own.
class IconButton : public QAbstractButton {
    Q_OBJECT
public:
    // The icon size of a standard icon button.
    static constexpr int kStandardIconSize = 24;
    static constexpr int kStandardPadding = 8;

    IconButton(Glyph glyph, int iconSize, QColor color, int padding, QWidget* parent = nullptr);

    Glyph glyph() const { return _glyph; }
    void setGlyph(Glyph glyph);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Glyph _glyph;
    int _iconSize;
    QColor _color;
    int _padding;
};

}  // namespace toolkit
