#pragma once

#include <QColor>
#include <QPixmap>
#include <QString>
#include <QWidget>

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
    int renderCount() const { return _renderCount; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    void render();

    QString _text;
    QColor _color;
    QPixmap _cache;
    bool _cacheValid = false;
    int _renderCount = 0;
};

}  // namespace toolkit
