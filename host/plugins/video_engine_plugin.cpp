/*
 * Answers the video engine channel by passing each call on to an engine instance, found by player
 * id, that lives on one shared engine thread. The first create, or the window being shown, starts
 * loading the engine library on a pool thread; creates that come meanwhile wait in a list until
 * the outcome is posted back. Each create then makes a texture and an instance and queues its
 * start, so calls made with the new id run after it. Disposing takes the instance out of the map
 * before its deletion is queued, so no later call can reach it.
 */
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
#include <limits>

namespace contract = tessa::channels::video_engine;

namespace host {

namespace {
// A missing or unreadable id gives 0. Ids are counted from 1, so 0 matches no instance and the
// call is answered as for an unknown player.
qint64 playerIdOf(const QVariant& arguments) {
    return arguments.toMap().value(contract::key::kPlayerId).toLongLong();
}
}  // namespace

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
    const QVariantMap args = call.arguments.toMap();
    if (call.method == contract::method::kCreate) {
        create(args.value(contract::key::kPath).toString(), result);
        return;
    }
    const qint64 id = playerIdOf(call.arguments);
    VideoEngineCore* instance = _instances.value(id);
    // Handled before the check for an unknown player, so disposing twice, or of an id never given
    // out, succeeds too. Success means the deletion is queued, not finished.
    if (call.method == contract::method::kDispose) {
        dispose(id);
        result.success();
        return;
    }
    if (!instance) {
        result.error(QStringLiteral("unknown-player"), QStringLiteral("no video engine instance %1").arg(id));
        return;
    }
    // Every other method runs on the engine thread.
    std::function<void()> run;
    if (call.method == contract::method::kInitialize)
        run = [instance, result] { instance->initialize(result); };
    else if (call.method == contract::method::kValue)
        run = [instance, result] { instance->value(result); };
    else if (call.method == contract::method::kPlay)
        run = [instance, result] { instance->play(result); };
    else if (call.method == contract::method::kPause)
        run = [instance, result] { instance->pause(result); };
    else if (call.method == contract::method::kSeekTo) {
        const qint64 position = args.value(contract::key::kPosition).toLongLong();
        run = [instance, position, result] { instance->seekTo(position, result); };
    } else if (call.method == contract::method::kSetSpeed) {
        // Anything but a number is refused by the instance, as a speed that is not finite.
        bool number = false;
        double speed = args.value(contract::key::kSpeed).toDouble(&number);
        if (!number) speed = std::numeric_limits<double>::quiet_NaN();
        run = [instance, speed, result] { instance->setSpeed(speed, result); };
    } else if (call.method == contract::method::kStopAt) {
        const qint64 position = args.value(contract::key::kPosition).toLongLong();
        run = [instance, position, result] { instance->stopAt(position, result); };
    } else if (call.method == contract::method::kPrepare) {
        const qint64 position = args.value(contract::key::kPosition).toLongLong();
        run = [instance, position, result] { instance->prepare(position, result); };
    } else {
        result.notImplemented();
        return;
    }
    // The instance is captured as a plain pointer. That holds because calls queued to one object
    // run in the order posted, and its deletion can only be posted after this one.
    QMetaObject::invokeMethod(instance, std::move(run), Qt::QueuedConnection);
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
