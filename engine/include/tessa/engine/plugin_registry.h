#pragma once

#include <QObject>
#include <QString>
#include <QWidget>

#include "tessa/engine/event_stream.h"
#include "tessa/engine/export.h"
#include "tessa/engine/method_channel.h"

namespace tessa {

// What a plug-in receives to install itself: its channels, its streams, the engine's view.
class TESSA_ENGINE_EXPORT PluginRegistrar : public QObject {
    Q_OBJECT
public:
    PluginRegistrar(QString key, QWidget* view, QObject* parent = nullptr);
    // Unregisters the handlers this registrar installed.
    ~PluginRegistrar() override;

    const QString& key() const { return _key; }
    QWidget* view() const { return _view; }

    // Installs the handler of a channel for as long as this registrar exists.
    void setMethodCallHandler(const QString& channel, MethodCallHandler handler);
    EventSink eventSink(const QString& stream) const { return EventSink(stream); }

private:
    QString _key;
    QWidget* _view;
};

class TESSA_ENGINE_EXPORT PluginRegistry {
public:
    virtual ~PluginRegistry() = default;
    // One registrar per key; asking twice for the same key is a programming error.
    virtual PluginRegistrar* registrarForPlugin(const QString& key) = 0;
};

}  // namespace tessa
