#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

#include "toolkit/paint_cache.h"

namespace toolkit {

// One line of plain text in one colour. What it draws is kept in a cache that is drawn anew only
// when the text, font or colour changes, so repaints forced by what lies beneath (a playing
// video) only copy pixels.
class TextLine : public QWidget {
    Q_OBJECT
public:
    TextLine(QFont font, QColor color, QWidget* parent = nullptr);

    QString text() const { return _text; }
    void setText(const QString& text);
    // How often the text was drawn anew.
    int renderCount() const { return _cache.renderCount(); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString _text;
    QColor _color;
    PaintCache _cache;
};

}  // namespace toolkit
