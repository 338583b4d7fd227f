#pragma once

#include <tessa/channels/sqlite.h>
#include <tessa/engine/plugin_registry.h>

#include <QHash>
#include <optional>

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

    // The channel's methods (tessa/channels/sqlite.h).
    void handle(tessa::channels::sqlite::OpenDatabase, const QString& path, const tessa::Reply<qint64>& reply);
    void handle(tessa::channels::sqlite::Execute, qint64 id, const QString& sql, const QVariantList& arguments,
                const tessa::Reply<QVariantMap>& reply);
    void handle(tessa::channels::sqlite::Query, qint64 id, const QString& sql, const QVariantList& arguments,
                const tessa::Reply<QVariantList>& reply);
    void handle(tessa::channels::sqlite::CloseDatabase, qint64 id, const tessa::Reply<void>& reply);

private:
    using QObject::QObject;
    void handle(const tessa::MethodCall& call, const tessa::MethodResult& result);
    // Runs `sql` to its end; the rows it gave, or none after answering `result` with the error.
    std::optional<QVariantList> run(sqlite3* db, const QString& sql, const QVariantList& arguments,
                                    const tessa::MethodResult& result);

    QHash<qint64, sqlite3*> _databases;
    qint64 _nextId = 1;
};

}  // namespace host
