#pragma once

#include <tessa/engine/plugin_registry.h>

#include <QHash>

struct sqlite3;

namespace host {

// A small plug-in over libsqlite3: open, execute, query, close. Statements always take
// their values as bound arguments, never spliced into the SQL text.
class SqlitePlugin : public QObject {
    Q_OBJECT
public:
    static constexpr const char* kClassName = "SqlitePlugin";

    static void registerWithRegistrar(tessa::PluginRegistrar* registrar);
    ~SqlitePlugin() override;

private:
    using QObject::QObject;
    void handle(const tessa::MethodCall& call, const tessa::MethodResult& result);

    QHash<qint64, sqlite3*> _databases;
    qint64 _nextId = 1;
};

}  // namespace host
