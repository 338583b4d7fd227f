#pragma once

#include <tessa/engine/plugin_registry.h>

#include <QHash>
#include <QList>
#include <QPointer>
#include <QThread>

#include "video_engine_core.h"

namespace host {

class VideoEngineCore;

// The video engine on libmpv: one mpv core per opened file (and, after an exact seek, a second
// one waiting at its target for a repeat). Every core lives on the plug-in's own engine thread,
// so the UI thread only receives finished values and frames.
// It speaks the video engine channel (tessa/channels/video_engine.h).
class VideoEnginePlugin : public QObject {
    Q_OBJECT
public:
    static constexpr const char* kClassName = "VideoEnginePlugin";

    static void registerWithRegistrar(tessa::PluginRegistrar* registrar);
    ~VideoEnginePlugin() override;

    // Instances not yet disposed (for tests that look for leaks).
    int liveInstances() const { return int(_instances.size()); }

    // The channel's own methods; the instance methods go to the instance's thread.
    void handle(tessa::channels::video_engine::Create, const QString& path, const tessa::Reply<QVariantMap>& reply);
    void handle(tessa::channels::video_engine::Dispose, qint64 playerId, const tessa::Reply<void>& reply);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit VideoEnginePlugin(QObject* parent);
    void handle(const tessa::MethodCall& call, const tessa::MethodResult& result);
    void create(const QString& path, const tessa::MethodResult& result);
    // Loads the engine library on a pool thread (once the window is shown, or at the first
    // open if that comes sooner), then creates the cores asked for meanwhile.
    void loadEngine();
    void engineLoaded(CreateVideoEngineCore factory, const QString& error);
    void createNow(const QString& path, const tessa::MethodResult& result);
    void dispose(qint64 playerId, Qt::ConnectionType connection = Qt::QueuedConnection);

    QThread _engineThread;
    CreateVideoEngineCore _createCore = nullptr;
    bool _loadingEngine = false;
    QList<std::pair<QString, tessa::MethodResult>> _pendingCreates;
    QHash<qint64, VideoEngineCore*> _instances;
    QHash<qint64, qint64> _textures;  // player id -> texture id
    qint64 _nextId = 1;
};

}  // namespace host
