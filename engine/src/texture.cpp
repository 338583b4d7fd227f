/*
 * Passes frames from a producing thread to the texture's own thread through one mutex-guarded slot
 * holding just the newest, while the display size travels back under the same mutex. Signals are
 * emitted with it released, so slots may call back into the texture. A separate process-wide table
 * maps ids to shared textures.
 */
#include "tessa/engine/texture.h"

#include <QHash>
#include <QMetaObject>

namespace tessa {

Texture::Texture(QObject* parent) : QObject(parent) {}

void Texture::publish(QImage frame) {
    emit published(frame);
    {
        QMutexLocker lock(&_mutex);
        _frame = std::move(frame);
        // Three publishes before the queued call runs give one frameAvailable, and currentFrame()
        // then returns the third.
        if (_notifyPending) return;  // one notification covers any number of frames published meanwhile
        _notifyPending = true;
    }
    QMetaObject::invokeMethod(
        this,
        [this]() {
            {
                QMutexLocker lock(&_mutex);
                // Cleared before the emit, so a frame published while slots run queues another
                // notification.
                _notifyPending = false;
            }
            emit frameAvailable();
        },
        Qt::QueuedConnection);
}

QImage Texture::currentFrame() const {
    QMutexLocker lock(&_mutex);
    return _frame;
}

void Texture::setDisplaySize(QSize size) {
    {
        QMutexLocker lock(&_mutex);
        if (_displaySize == size) return;
        _displaySize = size;
    }
    emit displaySizeChanged(size);
}

QSize Texture::displaySize() const {
    QMutexLocker lock(&_mutex);
    return _displaySize;
}

namespace {
struct TextureTable {
    QMutex mutex;
    qint64 nextId = 1;
    QHash<qint64, std::shared_ptr<Texture>> textures;
    static TextureTable& instance() {
        static TextureTable table;
        return table;
    }
};
}  // namespace

TextureRegistry& TextureRegistry::instance() {
    static TextureRegistry registry;
    return registry;
}

qint64 TextureRegistry::registerTexture(std::shared_ptr<Texture> texture) {
    auto& table = TextureTable::instance();
    QMutexLocker lock(&table.mutex);
    // Ids count up from 1 without reuse, so a stale id finds nothing.
    const qint64 id = table.nextId++;
    table.textures.insert(id, std::move(texture));
    return id;
}

void TextureRegistry::unregisterTexture(qint64 id) {
    auto& table = TextureTable::instance();
    std::shared_ptr<Texture> released;  // dropped outside the lock
    {
        QMutexLocker lock(&table.mutex);
        released = table.textures.take(id);
    }
}

std::shared_ptr<Texture> TextureRegistry::texture(qint64 id) const {
    auto& table = TextureTable::instance();
    QMutexLocker lock(&table.mutex);
    // Null for an unknown id; otherwise the returned pointer keeps the texture alive even after
    // unregisterTexture().
    return table.textures.value(id);
}

}  // namespace tessa
