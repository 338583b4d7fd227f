#pragma once

#include <QWidget>
#include <memory>

namespace tessa {
class Texture;
}

namespace toolkit {

// Paints a registered texture inside the largest box of the given aspect ratio that fits,
// centred; the rest stays clear. Tells the texture the box's size in device pixels so
// that the producer renders exactly what is shown.
class TextureView : public QWidget {
    Q_OBJECT
public:
    TextureView(qint64 textureId, double aspectRatio, QWidget* parent = nullptr);

    double aspectRatio() const { return _aspectRatio; }
    qint64 textureId() const { return _textureId; }
    // The box the frame is painted into, in logical pixels.
    QRectF box() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void reportDisplaySize();

    qint64 _textureId;
    double _aspectRatio;
    std::shared_ptr<tessa::Texture> _texture;
};

}  // namespace toolkit
