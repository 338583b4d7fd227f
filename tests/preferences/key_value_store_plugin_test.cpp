// The key-value store plug-in on its own: its file, coalescing, damaged files, values of another
// kind, and what is not a regular file.
#include "key_value_store_plugin.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <tessa/channels/key_value_store.h>
#include <tessa/engine/event_stream.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <functional>

#include "key_value_store_file.h"
#include "support/event_loop.h"

namespace host {
namespace {

namespace file = key_value_store_file;

// Calls the plug-in directly and returns the value it replied with (invalid on error).
QVariant call(KeyValueStorePlugin& plugin, const QString& method, const QVariantMap& arguments = {}) {
    // The lambda writes to these locals by reference, so the plug-in has to reply before handle()
    // returns; a later reply would write to variables that no longer exist.
    QVariant reply;
    bool ok = false;
    plugin.handle({method, arguments}, tessa::MethodResult([&](bool success, QVariant value, std::exception_ptr) {
                      ok = success;
                      reply = value;
                  }));
    // An error and a success without a value look the same to the caller. Tests that take
    // isValid() as success therefore rely on the plug-in replying with a valid value.
    return ok ? reply : QVariant();
}

QVariantMap entry(const QString& key, const QVariant& value) {
    return {{"key", key}, {"value", value}};
}

// A file that cannot be opened gives the same empty result as an empty one; callers that care must
// check for existence themselves.
QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Returns void because ASSERT_TRUE needs it. A failure leaves this helper only, and the calling
// test goes on. The bytes reach the disk when f is closed by its destructor.
void writeAll(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

class KeyValueStorePluginTest : public testing::Test {
protected:
    // Two folders below the temporary directory, neither of which exists at first, so a plain
    // write also shows that the plug-in creates them.
    QString path() const { return _dir.filePath("config/TessaPlayer/settings.json"); }
    QStringList filesBeside() const {
        return QDir(_dir.filePath("config/TessaPlayer")).entryList(QDir::Files | QDir::NoDotAndDotDot);
    }
    QTemporaryDir _dir;
};

TEST_F(KeyValueStorePluginTest, ValuesOfEachKindSurviveANewInstance) {
    {
        KeyValueStorePlugin plugin(path(), nullptr);
        EXPECT_EQ(call(plugin, "getAll").toMap(), QVariantMap());
        // The largest 64-bit integer. Passing through a double on the way to the file would round
        // it to 2^63, so it shows that integers are kept exactly.
        EXPECT_TRUE(call(plugin, "setInt", entry("n", qint64(9223372036854775807LL))).isValid());
        EXPECT_TRUE(call(plugin, "setInt", entry("small", -5)).isValid());
        EXPECT_TRUE(call(plugin, "setString", entry("s", QStringLiteral("第一课 \"quoted\"\n"))).isValid());
        EXPECT_TRUE(call(plugin, "setStringList", entry("l", QStringList{"a", "", "b"})).isValid());
        // An empty list has no element to tell its kind by, yet it must come back as a string
        // list; the type is checked below.
        EXPECT_TRUE(call(plugin, "setStringList", entry("empty", QStringList())).isValid());
        EXPECT_TRUE(call(plugin, "setString", entry("gone", QStringLiteral("x"))).isValid());
        EXPECT_TRUE(call(plugin, "remove", QVariantMap{{"key", "gone"}}).isValid());
    }  // the destructor writes what is pending
    // A second instance on the same path knows only what the first one left in the file.
    KeyValueStorePlugin plugin(path(), nullptr);
    const QVariantMap all = call(plugin, "getAll").toMap();
    // Six keys were set and one removed.
    EXPECT_EQ(all.size(), 5);
    EXPECT_EQ(all.value("n").typeId(), QMetaType::LongLong);
    EXPECT_EQ(all.value("n").toLongLong(), 9223372036854775807LL);
    EXPECT_EQ(all.value("small").toLongLong(), -5);
    EXPECT_EQ(all.value("s").toString(), QStringLiteral("第一课 \"quoted\"\n"));
    EXPECT_EQ(all.value("l").typeId(), QMetaType::QStringList);
    EXPECT_EQ(all.value("l").toStringList(), (QStringList{"a", "", "b"}));
    EXPECT_EQ(all.value("empty").typeId(), QMetaType::QStringList);
    EXPECT_FALSE(all.contains("gone"));
}

TEST_F(KeyValueStorePluginTest, WritesInQuickSuccessionEndInOneFileWithTheLastValues) {
    KeyValueStorePlugin plugin(path(), nullptr);
    // Ten keys are each written a hundred times. The last round has i from 990 to 999, so k3 must
    // end as 993.
    for (int i = 0; i < 1000; ++i) call(plugin, "setInt", entry(QStringLiteral("k%1").arg(i % 10), i));
    // Nothing is written at once: the writes are coalesced.
    EXPECT_FALSE(QFile::exists(path()));
    // Waits for the write that the plug-in starts by itself; the flush after it makes sure that
    // nothing is still pending when the file is read.
    ASSERT_TRUE(testing_support::runUntil([&] { return QFile::exists(path()); }, 5000));
    plugin.flushAndWait();
    QString error;
    const auto values = file::decode(readAll(path()), &error);
    ASSERT_TRUE(values) << error.toStdString();
    for (int k = 0; k < 10; ++k) EXPECT_EQ(values->value(QStringLiteral("k%1").arg(k)).toLongLong(), 990 + k);
    EXPECT_EQ(filesBeside(), QStringList{"settings.json"});  // no temporary file left behind
}

TEST_F(KeyValueStorePluginTest, RejectsArgumentsOfTheWrongKind) {
    KeyValueStorePlugin plugin(path(), nullptr);
    EXPECT_FALSE(call(plugin, "setInt", entry("k", QStringLiteral("1"))).isValid());
    // A fraction must be refused, not cut down to 1.
    EXPECT_FALSE(call(plugin, "setInt", entry("k", 1.5)).isValid());
    EXPECT_FALSE(call(plugin, "setString", entry("k", 1)).isValid());
    EXPECT_FALSE(call(plugin, "setStringList", entry("k", QVariantList{1, 2})).isValid());
    EXPECT_FALSE(call(plugin, "setString", QVariantMap{{"value", "v"}}).isValid());
    EXPECT_FALSE(call(plugin, "remove").isValid());
    // A list of plain variants is accepted when its elements are strings, unlike the list of
    // numbers above, and it reads back as a string list.
    EXPECT_TRUE(call(plugin, "setStringList", entry("k", QVariantList{"a", "b"})).isValid());
    EXPECT_EQ(call(plugin, "getAll").toMap().value("k").toStringList(), (QStringList{"a", "b"}));
}

TEST_F(KeyValueStorePluginTest, DamagedFileIsMovedAsideAndTheStoreStartsEmpty) {
    const QByteArray damaged[] = {
        "{\"click_key\": \"Lesson",  // torn
        "",                          // emptied
        "[1, 2]",                    // not an object
        "{\"k\": 1e400",             // torn after a number beyond range
        QByteArray("\x00\x01\xff\xfe", 4),
    };
    for (const QByteArray& bytes : damaged) {
        QDir(_dir.path()).removeRecursively();
        QDir().mkpath(QFileInfo(path()).absolutePath());
        writeAll(path(), bytes);
        testing::internal::CaptureStdout();
        KeyValueStorePlugin plugin(path(), nullptr);
        EXPECT_EQ(call(plugin, "getAll").toMap(), QVariantMap()) << bytes.toStdString();
        const std::string console = testing::internal::GetCapturedStdout();
        EXPECT_NE(console.find("is unreadable"), std::string::npos) << console;
        // The damaged bytes are kept beside, untouched; new values go to a fresh file.
        const QStringList aside = QDir(QFileInfo(path()).absolutePath()).entryList({"settings.json.corrupt-*"});
        ASSERT_EQ(aside.size(), 1) << bytes.toStdString();
        EXPECT_EQ(readAll(QFileInfo(path()).absolutePath() + "/" + aside.first()), bytes);
        call(plugin, "setString", entry("click_key", QStringLiteral("Lesson 2")));
        plugin.flushAndWait();
        QString error;
        const auto values = file::decode(readAll(path()), &error);
        ASSERT_TRUE(values) << error.toStdString();
        EXPECT_EQ(values->value("click_key").toString(), QStringLiteral("Lesson 2"));
    }
}

// One value of another kind once set the whole file aside: the last video, its cue and its
// offset went with it. Now only that key is left out, and said once.
struct BadValueCase {
    const char* name;
    QByteArray json;
};

// The read failures the store tells on its event stream, as the page hears them.
struct ReadFailures {
    QObject context;
    QStringList reasons;
    ReadFailures() {
        tessa::EventStream(tessa::channels::key_value_store::kEvents).listen(&context, [this](const QVariant& event) {
            if (event.toMap().contains("readFailed")) reasons << event.toMap().value("readFailed").toString();
        });
    }
};

class BadValue : public KeyValueStorePluginTest, public testing::WithParamInterface<BadValueCase> {};

TEST_P(BadValue, IsLeftOutAndTheOtherValuesStay) {
    QDir().mkpath(QFileInfo(path()).absolutePath());
    const QByteArray bytes = "{\"click_key\": \"Lesson 1\", \"bad\": " + GetParam().json +
                             ", \"click_key_Lesson 1\": 7, \"offset_Lesson 1\": -1200, "
                             "\"video_key\": [\"Lesson 1\", \"1e400 \\\" 2e999\"]}";
    writeAll(path(), bytes);
    const ReadFailures told;
    const QStringList& reasons = told.reasons;
    testing::internal::CaptureStdout();
    KeyValueStorePlugin plugin(path(), nullptr);
    const QVariantMap all = call(plugin, "getAll").toMap();
    call(plugin, "getAll");
    const std::string console = testing::internal::GetCapturedStdout();
    const QVariantMap expected{{"click_key", QStringLiteral("Lesson 1")},
                               {"click_key_Lesson 1", qint64(7)},
                               {"offset_Lesson 1", qint64(-1200)},
                               {"video_key", QStringList{"Lesson 1", "1e400 \" 2e999"}}};
    EXPECT_EQ(all, expected);
    EXPECT_NE(console.find("\"bad\""), std::string::npos) << console;
    EXPECT_NE(console.find("left out"), std::string::npos) << console;
    // Said once, naming the key; the file is neither set aside nor changed by reading it.
    testing_support::drainEvents();  // everything the reads sent has arrived
    ASSERT_EQ(reasons.size(), 1);
    EXPECT_TRUE(reasons.first().contains("\"bad\"")) << reasons.first().toStdString();
    EXPECT_EQ(filesBeside(), QStringList{"settings.json"});
    EXPECT_EQ(readAll(path()), bytes);
    // The next write keeps the rest.
    call(plugin, "setInt", entry("click_key_Lesson 1", 8));
    plugin.flushAndWait();
    QString error;
    const auto values = file::decode(readAll(path()), &error);
    ASSERT_TRUE(values) << error.toStdString();
    QVariantMap written = expected;
    written.insert("click_key_Lesson 1", qint64(8));
    EXPECT_EQ(*values, written);
}

INSTANTIATE_TEST_SUITE_P(
    Values, BadValue,
    testing::Values(BadValueCase{"fraction", "1.5"}, BadValueCase{"true", "true"}, BadValueCase{"null", "null"},
                    BadValueCase{"beyondRange", "1e400"}, BadValueCase{"beyondRangeBelow", "-1E+400"},
                    BadValueCase{"beyond64Bits", "9223372036854775808"}, BadValueCase{"listOfNumbers", "[1, 2]"},
                    BadValueCase{"listWithANumberBeyondRange", "[\"a\", 1e400]"},
                    BadValueCase{"listOfTextsAndANumber", "[\"a\", 3]"}, BadValueCase{"object", "{\"a\": \"b\"}"}),
    [](const auto& info) { return std::string(info.param.name); });

// What is not a regular file of bounded size is never read: a FIFO nobody writes to once held
// the UI thread before any window showed, and a device was read until memory ran out.
struct NotAFileCase {
    const char* name;
    std::function<void(const QString& path)> make;
    const char* reason;
};

class NotARegularFile : public KeyValueStorePluginTest, public testing::WithParamInterface<NotAFileCase> {};

TEST_P(NotARegularFile, IsMovedAsideUnreadAndTheStoreStartsEmpty) {
    QDir().mkpath(QFileInfo(path()).absolutePath());
    GetParam().make(path());
    const ReadFailures told;
    const QStringList& reasons = told.reasons;
    testing::internal::CaptureStdout();
    KeyValueStorePlugin plugin(path(), nullptr);
    EXPECT_EQ(call(plugin, "getAll").toMap(), QVariantMap());
    const std::string console = testing::internal::GetCapturedStdout();
    EXPECT_NE(console.find(GetParam().reason), std::string::npos) << console;
    ASSERT_TRUE(testing_support::runUntil([&] { return !reasons.isEmpty(); }));
    EXPECT_TRUE(reasons.first().contains(GetParam().reason)) << reasons.first().toStdString();
    EXPECT_TRUE(reasons.first().contains("moved to")) << reasons.first().toStdString();
    EXPECT_EQ(QDir(QFileInfo(path()).absolutePath())
                  .entryList({"settings.json.corrupt-*"}, QDir::AllEntries | QDir::System)
                  .size(),
              1);
    // New values go to a regular file in its place.
    call(plugin, "setInt", entry("k", 1));
    plugin.flushAndWait();
    EXPECT_TRUE(QFileInfo(path()).isFile());
    EXPECT_FALSE(QFileInfo(path()).isSymLink());
}

INSTANTIATE_TEST_SUITE_P(Paths, NotARegularFile,
                         testing::Values(NotAFileCase{"fifo",
                                                      [](const QString& path) {
                                                          ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600),
                                                                    0);
                                                      },
                                                      "not a regular file"},
                                         NotAFileCase{"linkToADevice",
                                                      [](const QString& path) {
                                                          ASSERT_TRUE(QFile::link(QStringLiteral("/dev/null"), path));
                                                      },
                                                      "not a regular file"},
                                         NotAFileCase{"tooLarge",
                                                      [](const QString& path) {
                                                          // Holes only: made at once, and never read.
                                                          QFile f(path);
                                                          ASSERT_TRUE(f.open(QIODevice::WriteOnly));
                                                          ASSERT_TRUE(f.resize(file::kMaxFileBytes + 1));
                                                      },
                                                      "larger than"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(KeyValueStorePluginTest, UnreadableFileIsMovedAsideToo) {
    QDir().mkpath(path());  // a folder where the file should be cannot be read as one
    testing::internal::CaptureStdout();
    KeyValueStorePlugin plugin(path(), nullptr);
    EXPECT_EQ(call(plugin, "getAll").toMap(), QVariantMap());
    EXPECT_NE(testing::internal::GetCapturedStdout().find("is unreadable"), std::string::npos);
    call(plugin, "setInt", entry("k", 1));
    plugin.flushAndWait();
    // The path was a folder before, so a regular file here shows both that the folder was moved
    // away and that the new value was written.
    EXPECT_TRUE(QFileInfo(path()).isFile());
}

// A write is answered before it reaches the file, so a file that cannot be written is told on
// the event stream, once per failed write, with the reason.
TEST_F(KeyValueStorePluginTest, AFileThatCannotBeWrittenIsToldOnTheEventStream) {
    // A regular file where the settings folder should be: nobody, root included, can write below.
    writeAll(_dir.filePath("config"), "in the way");
    QObject context;
    QStringList reasons;
    tessa::EventStream(tessa::channels::key_value_store::kEvents).listen(&context, [&](const QVariant& event) {
        if (event.toMap().contains("writeFailed")) reasons << event.toMap().value("writeFailed").toString();
    });
    KeyValueStorePlugin plugin(path(), nullptr);
    EXPECT_TRUE(call(plugin, "setString", entry("click_key", QStringLiteral("lesson"))).isValid());
    plugin.flushAndWait();
    ASSERT_TRUE(testing_support::runUntil([&] { return !reasons.isEmpty(); }));
    EXPECT_TRUE(reasons.first().contains(QStringLiteral("cannot create"))) << reasons.first().toStdString();
    // The value is still there to read while the program runs.
    EXPECT_EQ(call(plugin, "getAll").toMap().value("click_key").toString(), QStringLiteral("lesson"));
    call(plugin, "setInt", entry("click_key_lesson", 3));
    plugin.flushAndWait();
    EXPECT_TRUE(testing_support::runUntil([&] { return reasons.size() == 2; }));
}

TEST(KeyValueStoreFile, EncodingRoundTripsEveryKind) {
    // The smallest 64-bit integer, written as a subtraction because 9223372036854775808 does not
    // fit a long long before the minus sign is applied.
    const QVariantMap values{{"a", QVariant(qint64(-9223372036854775807LL - 1))},
                             {"b", QVariant(QStringLiteral("\u3000x\\y"))},
                             {"c", QVariant(QStringList{QStringLiteral("视频"), QString()})}};
    QString error;
    const auto decoded = file::decode(file::encode(values), &error);
    ASSERT_TRUE(decoded) << error.toStdString();
    // The list holds a null QString. It compares equal to an empty one, so the check passes
    // whichever of the two the decoder returns.
    EXPECT_EQ(*decoded, values);
}

}  // namespace
}  // namespace host
