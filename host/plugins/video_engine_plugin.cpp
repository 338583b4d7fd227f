#include "video_engine_plugin.h"

#include <tessa/channels/video_engine.h>
#include <tessa/engine/frame_scheduler.h>
#include <tessa/engine/texture.h>

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QLibrary>
#include <QMetaObject>
#include <QThreadPool>

namespace contract = tessa::channels::video_engine;

namespace host {

// The registrar becomes the plug-in's parent and so deletes it. The handler holds a guarded
// pointer and can still answer, with an error, a call that comes after that.
void VideoEnginePlugin::registerWithRegistrar(tessa::PluginRegistrar* registrar) {
    auto* plugin = new VideoEnginePlugin(registrar);
    // The engine library loads in the background once the window is up, so that the
    // first open costs what every later one costs.
    if (QWidget* view = registrar->view()) view->installEventFilter(plugin);
    registrar->setMethodCallHandler(
        contract::kName, [plugin = QPointer(plugin)](const tessa::MethodCall& call, const tessa::MethodResult& result) {
            if (!plugin) {
                result.error(QStringLiteral("engine"), QStringLiteral("the video engine is gone"));
                return;
            }
            plugin->handle(call, result);
        });
}

// The thread runs its event loop from here on, idle until an instance is moved to it; the calls
// queued to instances need that loop.
VideoEnginePlugin::VideoEnginePlugin(QObject* parent) : QObject(parent) {
    _engineThread.setObjectName(QStringLiteral("video engine"));
    _engineThread.start();
}

VideoEnginePlugin::~VideoEnginePlugin() {
    // Blocking, so that each instance is released and deleted before the loop is told to quit: a
    // deletion merely queued could be left undone. It would deadlock if run on the engine thread
    // itself. keys() is a copy, so dispose may remove entries during the loop.
    for (qint64 id : _instances.keys()) dispose(id, Qt::BlockingQueuedConnection);
    _engineThread.quit();
    _engineThread.wait();
}

bool VideoEnginePlugin::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Show) {
        // Only the first show counts. The event itself is not consumed and goes on to the window.
        watched->removeEventFilter(this);
        // After the first frame: the window's first paint does not share the CPU with the loader.
        tessa::FrameScheduler::instance().addPostFrameCallback([plugin = QPointer(this)] {
            if (plugin) plugin->loadEngine();
        });
    }
    return QObject::eventFilter(watched, event);
}

void VideoEnginePlugin::handle(const tessa::MethodCall& call, const tessa::MethodResult& result) {
    if (contract::Methods::contains(call.method)) return tessa::dispatch<contract::Methods>(*this, call, result);
    const qint64 id = contract::PlayerId::read(call.arguments.toMap());
    VideoEngineCore* instance = _instances.value(id);
    if (!instance) {
        result.error(QStringLiteral("unknown-player"), QStringLiteral("no video engine instance %1").arg(id));
        return;
    }
    if (!contract::InstanceMethods::contains(call.method)) return result.notImplemented();
    // Every instance method runs on the engine thread.
    QMetaObject::invokeMethod(
        instance, [instance, call, result] { instance->handle(call, result); }, Qt::QueuedConnection);
}

void VideoEnginePlugin::handle(contract::Create, const QString& path, const tessa::Reply<QVariantMap>& reply) {
    create(path, reply);
}

void VideoEnginePlugin::handle(contract::Dispose, qint64 playerId, const tessa::Reply<void>& reply) {
    dispose(playerId);
    reply.success();
}

void VideoEnginePlugin::create(const QString& path, const tessa::MethodResult& result) {
    if (_createCore) return createNow(path, result);
    _pendingCreates.append({path, result});
    loadEngine();
}

void VideoEnginePlugin::loadEngine() {
    // One load at a time, and none once the factory is known. A failed load leaves both unset, so
    // the next create starts another.
    if (_loadingEngine || _createCore) return;
    _loadingEngine = true;
    const QString path =
        QDir(QCoreApplication::applicationDirPath()).filePath(QString::fromLatin1(kVideoEngineLibrary));
    // Loading libmpv and its dependencies takes a while: never on the UI thread.
    QThreadPool::globalInstance()->start([plugin = QPointer(this), path] {
        QLibrary library(path);  // stays loaded for the rest of the process
        CreateVideoEngineCore factory = nullptr;
        QString error;
        if (library.load()) factory = reinterpret_cast<CreateVideoEngineCore>(library.resolve(kCreateVideoEngineCore));
        if (!factory) error = library.errorString();
        // Posted to the application object, since the plug-in may be deleted during the load. Its
        // guarded pointer is tested only back on the application's thread, not on the pool thread.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [plugin, factory, error] {
                if (plugin) plugin->engineLoaded(factory, error);
            },
            Qt::QueuedConnection);
    });
}

void VideoEnginePlugin::engineLoaded(CreateVideoEngineCore factory, const QString& error) {
    _loadingEngine = false;
    _createCore = factory;
    // The list is emptied before anyone is answered: a create that follows from an answer goes
    // into a fresh list, and with the loading flag already cleared it can start its own load.
    const auto pending = std::exchange(_pendingCreates, {});
    for (const auto& [path, result] : pending) {
        if (_createCore)
            createNow(path, result);
        else  // the next open tries again
            result.error(QStringLiteral("engine"), QStringLiteral("cannot load the video engine: ") + error);
    }
}

void VideoEnginePlugin::createNow(const QString& path, const tessa::MethodResult& result) {
    auto texture = std::make_shared<tessa::Texture>();
    const qint64 textureId = tessa::TextureRegistry::instance().registerTexture(texture);
    const qint64 id = _nextId++;
    // The texture is registered first because its pointer is moved away here. The instance must be
    // made without a parent, or moveToThread would refuse it.
    VideoEngineCore* instance = _createCore(id, path, std::move(texture));
    instance->moveToThread(&_engineThread);
    _instances.insert(id, instance);
    _textures.insert(id, textureId);
    QMetaObject::invokeMethod(
        instance, [instance, result, textureId] { instance->start(result, textureId); }, Qt::QueuedConnection);
}

void VideoEnginePlugin::dispose(qint64 playerId, Qt::ConnectionType connection) {
    // take both finds and removes, so a second dispose of the same id ends at the next line.
    VideoEngineCore* instance = _instances.take(playerId);
    if (!instance) return;
    tessa::TextureRegistry::instance().unregisterTexture(_textures.take(playerId));
    // The instance detaches from mpv on its own thread and is deleted there; the core is
    // destroyed on a pool thread. The UI thread waits for none of it.
    QMetaObject::invokeMethod(
        instance,
        [instance] {
            // Runs on the instance's own thread, behind the calls queued before it. Qt drops
            // whatever is still posted to the object when it is deleted.
            instance->release();
            delete instance;
        },
        connection);
}

}  // namespace host
