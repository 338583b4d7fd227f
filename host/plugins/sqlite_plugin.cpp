/*
 * Answers the channel's database calls with libsqlite3 connections, which the caller knows by
 * number. Opening stores the connection in _databases under a fresh id, and the later calls look
 * it up there. Execute and Query both go through run, which prepares the statement, binds the
 * arguments, steps it to its end and collects the rows; Execute then replies with counts, Query
 * with the rows. When a helper fails it has already replied with the error, so its caller must
 * only return.
 */
#include "sqlite_plugin.h"

#include <sqlite3.h>

#include <memory>

namespace contract = tessa::channels::sqlite;

namespace host {

namespace {

const QString kErrorCode = QStringLiteral("sqlite_error");

struct StatementDeleter {
    void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
using Statement = std::unique_ptr<sqlite3_stmt, StatementDeleter>;

QString lastError(sqlite3* db) {
    return QString::fromUtf8(sqlite3_errmsg(db));
}

// Prepares `sql` and binds `arguments` in order. Returns null and sets `error` on failure.
Statement prepare(sqlite3* db, const QString& sql, const QVariantList& arguments, QString& error) {
    // The tail pointer is passed as null, so only the first statement in `sql` is compiled; for
    // "DELETE FROM a; DELETE FROM b" the second one is ignored.
    sqlite3_stmt* raw = nullptr;
    const QByteArray text = sql.toUtf8();
    if (sqlite3_prepare_v2(db, text.constData(), int(text.size()), &raw, nullptr) != SQLITE_OK) {
        error = lastError(db);
        return nullptr;
    }
    // Owned from here on, so the early return of a failed bind finalizes it too.
    Statement statement(raw);
    // SQLite numbers parameters from 1, so arguments[0] goes to parameter 1. An argument beyond
    // the last parameter makes the bind fail, while a parameter left without an argument stays
    // NULL.
    for (int i = 0; i < arguments.size(); ++i) {
        const QVariant& value = arguments[i];
        int rc = SQLITE_OK;
        switch (value.typeId()) {
            case QMetaType::UnknownType:
            case QMetaType::Nullptr:
                rc = sqlite3_bind_null(raw, i + 1);
                break;
            case QMetaType::Int:
            case QMetaType::LongLong:
            case QMetaType::UInt:
            case QMetaType::Bool:
                // SQLite has no boolean type: true is stored as 1 and false as 0.
                rc = sqlite3_bind_int64(raw, i + 1, value.toLongLong());
                break;
            case QMetaType::Double:
            case QMetaType::Float:
                rc = sqlite3_bind_double(raw, i + 1, value.toDouble());
                break;
            case QMetaType::QByteArray: {
                const QByteArray bytes = value.toByteArray();
                // SQLITE_TRANSIENT makes SQLite take its own copy, needed because `bytes` is gone
                // before the statement is stepped.
                rc = sqlite3_bind_blob(raw, i + 1, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT);
                break;
            }
            // Every type not listed above is bound as its text form, so a quint64 of 5 arrives as
            // the text "5", not as a number.
            default: {
                const QByteArray utf8 = value.toString().toUtf8();
                rc = sqlite3_bind_text(raw, i + 1, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
            }
        }
        if (rc != SQLITE_OK) {
            error = lastError(db);
            return nullptr;
        }
    }
    return statement;
}

// Goes by the type of the value in the current row, not by the column's declared type, so one
// column may give different types from row to row. NULL becomes an invalid QVariant, which prepare
// binds as NULL again.
QVariant columnValue(sqlite3_stmt* statement, int column) {
    switch (sqlite3_column_type(statement, column)) {
        case SQLITE_INTEGER:
            return QVariant::fromValue<qint64>(sqlite3_column_int64(statement, column));
        case SQLITE_FLOAT:
            return sqlite3_column_double(statement, column);
        case SQLITE_TEXT:
            return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, column)),
                                     sqlite3_column_bytes(statement, column));
        case SQLITE_BLOB:
            return QByteArray(static_cast<const char*>(sqlite3_column_blob(statement, column)),
                              sqlite3_column_bytes(statement, column));
        default:
            return QVariant();
    }
}

}  // namespace

void SqlitePlugin::registerWithRegistrar(tessa::PluginRegistrar* registrar) {
    // The registrar becomes the QObject parent and so deletes the plug-in. The handler below keeps
    // a plain pointer and must not be called after that.
    auto* plugin = new SqlitePlugin(registrar);
    registrar->setMethodCallHandler(
        contract::kName,
        [plugin](const tessa::MethodCall& call, const tessa::MethodResult& result) { plugin->handle(call, result); });
}

SqlitePlugin::~SqlitePlugin() {
    for (sqlite3* db : std::as_const(_databases)) sqlite3_close_v2(db);
}

void SqlitePlugin::handle(const tessa::MethodCall& call, const tessa::MethodResult& result) {
    tessa::dispatch<contract::Methods>(*this, call, result);
}

void SqlitePlugin::handle(contract::OpenDatabase, const QString& path, const tessa::Reply<qint64>& reply) {
    if (path.isEmpty()) return reply.error(kErrorCode, QStringLiteral("no database path given"));
    sqlite3* db = nullptr;
    const int rc = sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK) {
        // A failed open usually still gives a handle that holds the message and has to be closed;
        // it is null only when there was no memory for it. The message is copied before the close
        // that frees it.
        const QString message = db ? lastError(db) : QString::fromUtf8(sqlite3_errstr(rc));
        sqlite3_close_v2(db);
        return reply.error(kErrorCode, message);
    }
    // Ids start at 1 and are not reused after a close, so a stale id finds no database instead of
    // a newer one.
    const qint64 id = _nextId++;
    _databases.insert(id, db);
    reply.success(id);
}

void SqlitePlugin::handle(contract::CloseDatabase, qint64 id, const tessa::Reply<void>& reply) {
    sqlite3* db = _databases.value(id, nullptr);
    if (!db) return reply.error(kErrorCode, QStringLiteral("no open database with this id"));
    sqlite3_close_v2(db);
    _databases.remove(id);
    reply.success();
}

void SqlitePlugin::handle(contract::Execute, qint64 id, const QString& sql, const QVariantList& arguments,
                          const tessa::Reply<QVariantMap>& reply) {
    sqlite3* db = _databases.value(id, nullptr);
    // For an unknown id `db` is null; run answers that with an error, so the calls below get an
    // open connection. Rows the statement gave are dropped.
    if (!run(db, sql, arguments, reply)) return;
    // Both numbers belong to the connection, not to this statement: after a CREATE TABLE they
    // still tell of the last insert, update or delete before it.
    reply.success(
        QVariantMap{{contract::key::kRowsAffected, sqlite3_changes(db)},
                    {contract::key::kLastInsertId, QVariant::fromValue<qint64>(sqlite3_last_insert_rowid(db))}});
}

void SqlitePlugin::handle(contract::Query, qint64 id, const QString& sql, const QVariantList& arguments,
                          const tessa::Reply<QVariantList>& reply) {
    if (std::optional<QVariantList> rows = run(_databases.value(id, nullptr), sql, arguments, reply))
        reply.success(*rows);
}

std::optional<QVariantList> SqlitePlugin::run(sqlite3* db, const QString& sql, const QVariantList& arguments,
                                              const tessa::MethodResult& result) {
    if (!db) {
        result.error(kErrorCode, QStringLiteral("no open database with this id"));
        return std::nullopt;
    }
    QString error;
    Statement statement = prepare(db, sql, arguments, error);
    if (!statement) {
        result.error(kErrorCode, error);
        return std::nullopt;
    }
    QVariantList rows;
    int rc;
    while ((rc = sqlite3_step(statement.get())) == SQLITE_ROW) {
        QVariantMap row;
        // The map is keyed by column name, so of two columns with the same name the last one
        // stays: SELECT 1 AS a, 2 AS a gives only a = 2. Joins need aliases to keep both.
        for (int c = 0; c < sqlite3_column_count(statement.get()); ++c)
            row.insert(QString::fromUtf8(sqlite3_column_name(statement.get(), c)), columnValue(statement.get(), c));
        rows << row;
    }
    // Anything but SQLITE_DONE is a failure partway, such as a broken constraint or a locked
    // database. The rows read so far are discarded rather than passed off as a full result.
    if (rc != SQLITE_DONE) {
        result.error(kErrorCode, lastError(db));
        return std::nullopt;
    }
    return rows;
}

}  // namespace host
