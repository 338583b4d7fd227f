#pragma once

#include <tessa/engine/plugin_registry.h>

#include <QPointer>
#include <QWidget>

namespace host {

// Size, limits, title bar, background colour, task-bar, show and focus of the main window.
class WindowControlPlugin : public QObject {
    Q_OBJECT
public:
    static constexpr const char* kClassName = "WindowControlPlugin";

    static void registerWithRegistrar(tessa::PluginRegistrar* registrar);

private:
    explicit WindowControlPlugin(QWidget* window, QObject* parent) : QObject(parent), _window(window) {}
    void handle(const tessa::MethodCall& call, const tessa::MethodResult& result);

    QPointer<QWidget> _window;
    QString _titleBarStyle = QStringLiteral("normal");
    bool _windowButtonVisibility = true;
};

}  // namespace host
