#pragma once

#include <QImage>
#include <QMutex>
#include <QObject>
#include <QSize>
#include <memory>

#include "tessa/engine/export.h"

namespace tessa {

// A picture that a plug-in fills and a view paints. publish() may be called from any
// thread; frameAvailable is emitted on the UI thread.
class TESSA_ENGINE_EXPORT Texture : public QObject {
    Q_OBJECT
public:
    explicit Texture(QObject* parent = nullptr);

    void publish(QImage frame);
    QImage currentFrame() const;

    // The view reports the size at which it shows the texture, in device pixels,
    // so that the producer renders at that size and never larger.
    void setDisplaySize(QSize size);
    QSize displaySize() const;

signals:
    // On the UI thread, once for any number of frames published since the last one: a view
    // repaints with the newest.
    void frameAvailable();
    // On the publishing thread, for every frame, before frameAvailable: for an observer that must
    // see each frame in order, however busy the UI thread is (the tests, the benchmarks).
    void published(const QImage& frame);
    void displaySizeChanged(QSize size);

private:
    mutable QMutex _mutex;
    QImage _frame;
    QSize _displaySize;
    bool _notifyPending = false;
};

class TESSA_ENGINE_EXPORT TextureRegistry {
public:
    static TextureRegistry& instance();

    qint64 registerTexture(std::shared_ptr<Texture> texture);
    void unregisterTexture(qint64 id);
    std::shared_ptr<Texture> texture(qint64 id) const;

private:
    TextureRegistry() = default;
};

}  // namespace tessa
