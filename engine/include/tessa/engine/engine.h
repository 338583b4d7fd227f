#pragma once

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <memory>

#include "tessa/engine/export.h"
#include "tessa/engine/plugin_registry.h"

namespace tessa {

// The name of the single entry point that App exports.
inline constexpr const char* kAppEntryPoint = "tessa_app_main";
using AppEntryPoint = void (*)();

// The engine's view controller: owns the view that App draws into, loads App and runs
// its entry point, and serves as the plug-in registry of the host.
class TESSA_ENGINE_EXPORT EngineViewController : public QObject, public PluginRegistry {
    Q_OBJECT
public:
    // Loads App from `appLibraryPath` and runs its entry point. Throws std::runtime_error
    // naming what is missing when the library or its entry point cannot be found.
    explicit EngineViewController(const QString& appLibraryPath, QObject* parent = nullptr);
    ~EngineViewController() override;

    QWidget* view() const { return _view; }
    PluginRegistrar* registrarForPlugin(const QString& key) override;
    QStringList registeredPluginKeys() const;

    // The default place of App's library: beside the running executable.
    static QString defaultAppLibraryPath();

private:
    QPointer<QWidget> _view;
    QList<PluginRegistrar*> _registrars;
};

// App's side of the engine: puts the root view into the engine's view.
TESSA_ENGINE_EXPORT void runApp(QWidget* root);
// The engine view that App draws into (null before the host made one).
TESSA_ENGINE_EXPORT QWidget* engineView();

}  // namespace tessa
