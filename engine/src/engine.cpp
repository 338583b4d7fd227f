/*
 * Creates the view, loads App's library and calls its entry point, all within the controller's
 * constructor. The view is published through a file-wide pointer before the entry point runs,
 * because runApp() and engineView() receive no controller and find the view only there. Registrars
 * are handed out by key and are children of the controller, so QObject destroys them with it.
 */
#include "tessa/engine/engine.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibrary>
#include <QLoggingCategory>
#include <QVBoxLayout>
#include <stdexcept>

#include "tessa/engine/frame_scheduler.h"

Q_LOGGING_CATEGORY(lcEngine, "tessa.engine", QtWarningMsg)

namespace tessa {

namespace {
QPointer<QWidget> gView;

// The view App draws into: a plain widget whose only child is App's root view.
class EngineView : public QWidget {
public:
    EngineView() {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
    }
};
}  // namespace

EngineViewController::EngineViewController(const QString& appLibraryPath, QObject* parent)
    : QObject(parent), _view(new EngineView()) {
    gView = _view;
    // Destroying a QLibrary does not unload it, so App's code stays mapped after this local goes
    // out of scope.
    QLibrary library(appLibraryPath);
    if (!library.load())
        throw std::runtime_error("cannot load App library " + appLibraryPath.toStdString() + ": " +
                                 library.errorString().toStdString());
    // The symbol is looked up by its plain name, so App must export it with C linkage; a mangled
    // C++ name would not match.
    auto entry = reinterpret_cast<AppEntryPoint>(library.resolve(kAppEntryPoint));
    if (!entry)
        throw std::runtime_error("App library " + appLibraryPath.toStdString() + " has no entry point " +
                                 kAppEntryPoint);
    qCDebug(lcEngine) << "running App main";
    entry();
}

EngineViewController::~EngineViewController() {
    // A view placed in a parent widget belongs to that parent. The QPointer is already null if the
    // parent deleted it first.
    if (_view && !_view->parent()) delete _view;
}

PluginRegistrar* EngineViewController::registrarForPlugin(const QString& key) {
    for (auto* registrar : _registrars)
        if (registrar->key() == key) throw std::logic_error("plug-in key registered twice: " + key.toStdString());
    auto* registrar = new PluginRegistrar(key, _view, this);
    _registrars.append(registrar);
    qCDebug(lcEngine).noquote() << "registered plug-in" << key;
    return registrar;
}

QStringList EngineViewController::registeredPluginKeys() const {
    QStringList keys;
    for (auto* registrar : _registrars) keys << registrar->key();
    return keys;
}

QString EngineViewController::defaultAppLibraryPath() {
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("libApp.so"));
}

void runApp(QWidget* root) {
    if (!gView) throw std::logic_error("runApp called before the engine view exists");
    gView->layout()->addWidget(root);
    // window() returns the view itself while it has no parent, so the scheduler is attached here
    // only if the view already sits inside a host window.
    if (QWidget* window = gView->window(); window != gView) FrameScheduler::instance().attach(window);
}

QWidget* engineView() {
    return gView;
}

}  // namespace tessa
