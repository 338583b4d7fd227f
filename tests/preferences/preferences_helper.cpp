// A small program that uses the preference store the way TessaHost and App do, so tests
// can restart it, or kill it while it writes:
//   preferences_helper save KEY int|text|list [VALUE...]   saves without waiting, then quits
//   preferences_helper get KEY int|text|list               prints the value, or "none"
//   preferences_helper hammer                              writes without end until killed
#include <tessa/engine/plugin_registry.h>
#include <tessa/engine/unawaited.h>

#include <QCoreApplication>
#include <QTimer>
#include <cstdio>

#include "key_value_store_plugin.h"
#include "zel_database/src/preference/preference_db.h"

namespace {

using app::ZelPreferenceDBManager;

QVariant defaultOfKind(const QString& kind) {
    if (kind == "int") return 0;
    if (kind == "text") return QString();
    return QStringList();
}

QVariant valueOfKind(const QString& kind, const QStringList& words) {
    if (kind == "int") return words.value(0).toLongLong();
    if (kind == "text") return words.value(0);
    return words;
}

void print(const QString& line) {
    const QByteArray bytes = line.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, bytes.size(), stdout);
    std::fflush(stdout);
}

QCoro::Task<> get(QString key, QString kind) {
    const QVariant value = co_await ZelPreferenceDBManager::getData(key, defaultOfKind(kind));
    if (!value.isValid())
        print(QStringLiteral("none"));
    else if (kind == QLatin1String("list"))
        print(value.toStringList().join(QLatin1Char('|')));
    else
        print(value.toString());
    QCoreApplication::quit();
}

QCoro::Task<> save(QString key, QVariant value) {
    co_await ZelPreferenceDBManager::getData(key, QString());  // obtain the store first
    tessa::unawaited(ZelPreferenceDBManager::saveData(key, value));
    // Quits on the next turn, once the plug-in has taken the value but long before the
    // coalesced write is due: the exit itself must write it.
    QMetaObject::invokeMethod(QCoreApplication::instance(), &QCoreApplication::quit, Qt::QueuedConnection);
}

void hammer() {
    static qint64 round = 0;
    tessa::unawaited(ZelPreferenceDBManager::saveData(QStringLiteral("round"), ++round));
    tessa::unawaited(ZelPreferenceDBManager::saveData(
        QStringLiteral("list"), QStringList{QString::number(round), QStringLiteral("第%1").arg(round)}));
    if (round == 1) print(QStringLiteral("ready"));
    QTimer::singleShot(round % 50 == 0 ? 20 : 0, hammer);
}

}  // namespace

int main(int argc, char* argv[]) {
    QCoreApplication application(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("TessaPlayer"));
    tessa::PluginRegistrar registrar(host::KeyValueStorePlugin::kClassName, nullptr);
    host::KeyValueStorePlugin::registerWithRegistrar(&registrar);

    const QStringList args = application.arguments().mid(1);
    const QString command = args.value(0);
    if (command == QLatin1String("get") && args.size() == 3) {
        tessa::unawaited(get(args[1], args[2]));
    } else if (command == QLatin1String("save") && args.size() >= 3) {
        tessa::unawaited(save(args[1], valueOfKind(args[2], args.mid(3))));
    } else if (command == QLatin1String("hammer")) {
        QTimer::singleShot(0, hammer);
    } else {
        std::fprintf(stderr, "usage: preferences_helper save|get|hammer ...\n");
        return 2;
    }
    return application.exec();
}
