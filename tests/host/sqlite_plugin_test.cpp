// The SQLite plug-in on a real database file in a temporary folder.
#include "sqlite_plugin.h"

#include <gtest/gtest.h>
#include <tessa/channels/sqlite.h>
#include <tessa/engine/method_channel.h>
#include <tessa/engine/plugin_registry.h>

#include <QApplication>
#include <QTemporaryDir>
#include <optional>

#include "support/event_loop.h"

namespace {

// Drives the SQLite plug-in the way App code would, through its method channel, and checks what
// comes back. The fixture registers the plug-in before each test and clears its handler
// afterwards; call() sends one method and blocks until a Reply holds either a value or an error
// message. A successful openDatabase returns an id, which the later calls must pass until
// closeDatabase ends its use.
struct Reply {
    // Set on success even if the QVariant inside is null, so a call that returns no data still
    // differs from one that failed.
    std::optional<QVariant> value;
    QString error;
};

// Sends one call through the channel and turns the event loop until the reply is there.
Reply call(const QString& method, const QVariantMap& args) {
    Reply reply;
    bool done = false;
    auto task = [&]() -> QCoro::Task<> {
        try {
            reply.value = co_await tessa::MethodChannel(tessa::channels::sqlite::kName).invoke(method, args);
        } catch (const tessa::PlatformError& e) {
            reply.error = e.message();
        }
        // Reached after a value and after a PlatformError alike, so a refused call ends the wait
        // too.
        done = true;
    };
    // The coroutine reaches its captures through the lambda object, so the lambda has a name and
    // lives until the wait is over.
    auto running = task();
    testing_support::runUntil([&] { return done; });
    EXPECT_TRUE(done);
    return reply;
}

class SqlitePlugin : public ::testing::Test {
protected:
    void SetUp() override { host::SqlitePlugin::registerWithRegistrar(&registrar); }
    // The registry is shared by the whole process, so the handler is taken out before the next
    // test registers its own.
    void TearDown() override { tessa::ChannelRegistry::instance().setHandler(tessa::channels::sqlite::kName, nullptr); }

    tessa::PluginRegistrar registrar{"SqlitePlugin", nullptr};
    QTemporaryDir dir;
};

TEST_F(SqlitePlugin, OpensWritesReadsAndClosesARealDatabase) {
    const QString path = dir.filePath("notes.db");
    const Reply opened = call("openDatabase", {{"path", path}});
    ASSERT_TRUE(opened.value) << opened.error.toStdString();
    const qint64 id = opened.value->toLongLong();

    ASSERT_TRUE(call("execute", {{"id", id}, {"sql", "CREATE TABLE cue (n INTEGER, text TEXT)"}}).value);
    // Values are bound, never spliced into the statement: this text is stored as it stands.
    const QString hostile = "x'); DROP TABLE cue; --";
    const Reply inserted = call(
        "execute", {{"id", id}, {"sql", "INSERT INTO cue VALUES (?, ?)"}, {"arguments", QVariantList{7, hostile}}});
    ASSERT_TRUE(inserted.value);
    EXPECT_EQ(inserted.value->toMap().value("rowsAffected").toInt(), 1);
    ASSERT_TRUE(
        call("execute", {{"id", id}, {"sql", "INSERT INTO cue VALUES (?, ?)"}, {"arguments", QVariantList{8, "你好"}}})
            .value);

    const Reply rows =
        call("query",
             {{"id", id}, {"sql", "SELECT n, text FROM cue WHERE n >= ? ORDER BY n"}, {"arguments", QVariantList{7}}});
    ASSERT_TRUE(rows.value);
    const QVariantList list = rows.value->toList();
    ASSERT_EQ(list.size(), 2);
    // ORDER BY n puts row 7, the one with the quoted text, before row 8.
    EXPECT_EQ(list[0].toMap().value("text").toString(), hostile);
    EXPECT_EQ(list[1].toMap().value("n").toLongLong(), 8);
    EXPECT_EQ(list[1].toMap().value("text").toString(), QString("你好"));

    // A failed statement gives an error but leaves the database open: the close after it still
    // succeeds with the same id.
    EXPECT_FALSE(call("query", {{"id", id}, {"sql", "SELECT nope FROM cue"}}).error.isEmpty());
    ASSERT_TRUE(call("closeDatabase", {{"id", id}}).value);
    EXPECT_EQ(call("query", {{"id", id}, {"sql", "SELECT 1"}}).error, "no open database with this id");

    // The file is a real database that a second open reads back.
    const Reply again = call("openDatabase", {{"path", path}});
    ASSERT_TRUE(again.value);
    // The alias c is the key under which the count appears in the row's map; the two inserts above
    // make it 2.
    const Reply count = call("query", {{"id", again.value->toLongLong()}, {"sql", "SELECT count(*) AS c FROM cue"}});
    EXPECT_EQ(count.value->toList().at(0).toMap().value("c").toInt(), 2);
}

TEST_F(SqlitePlugin, OpenFailsClearlyForAPathThatCannotBeADatabase) {
    // SQLite creates a missing file but not missing folders, so this open has to fail.
    EXPECT_FALSE(call("openDatabase", {{"path", dir.filePath("missing/folder/x.db")}}).error.isEmpty());
    EXPECT_EQ(call("openDatabase", {}).error, "no database path given");
}

}  // namespace
