// ZelPreferenceDBManager and App's store client over the real plug-in, in one process.
#include "zel_database/src/preference/preference_db.h"

#include <gtest/gtest.h>
#include <tessa/channels/key_value_store.h>
#include <tessa/engine/method_channel.h>
#include <tessa/engine/unawaited.h>

#include <QTemporaryDir>

#include "key_value_store_plugin.h"
#include "platform/key_value_store.h"
#include "support/store_plugin.h"
#include "support/task_runner.h"

namespace app {
namespace {

using testing_support::await;
using Prefs = ZelPreferenceDBManager;

// App's copy of the store is loaded once per process, so one plug-in with its own file
// serves every test here; tests that need a key absent remove it first.
class PreferenceDbTest : public testing::Test {
protected:
    // Runs once before the first test of the suite, so the plug-in is already answering when a
    // test first makes App load its copy of the store.
    static void SetUpTestSuite() { installPlugin(); }

    // Also called from inside tests: to reach the plug-in itself past App's copy, and to put its
    // handler back after a test has replaced it.
    static host::KeyValueStorePlugin* installPlugin() { return testing_support::installStorePlugin(); }
};

// Takes a callable, not a finished task, so that both making the task and awaiting it happen
// inside the try block. An exception of another type is not caught here and fails the test that
// called.
void expectTypeError(auto makeTask) {
    try {
        await(makeTask());
        ADD_FAILURE() << "no failure";
    } catch (const PreferenceTypeError& error) {
        EXPECT_STREQ(error.what(), "类型异常");
    }
}

// The second argument of getData only says which kind is wanted. An absent key gives an invalid
// QVariant, so a caller that wants a fallback must apply it itself.
TEST_F(PreferenceDbTest, AbsentKeyReadsAsNoneNeverAsTheDefault) {
    await(Prefs::removeData("never_written"));
    EXPECT_FALSE(await(Prefs::getData("never_written", QString())).isValid());
    EXPECT_FALSE(await(Prefs::getData("never_written", QStringLiteral("default"))).isValid());
    EXPECT_FALSE(await(Prefs::getData("never_written", 7)).isValid());
    EXPECT_FALSE(await(Prefs::getData("never_written", QStringList{"x"})).isValid());
}

TEST_F(PreferenceDbTest, EachKindReadsBackAtOnce) {
    // Not waited for: the value is visible to the very next read all the same.
    tessa::unawaited(Prefs::saveData("kinds_int", 42));
    // 2 to the 40th needs more than 32 bits: a value cut to an int anywhere on the way would read
    // back as 0.
    tessa::unawaited(Prefs::saveData("kinds_big", qint64(1) << 40));
    tessa::unawaited(Prefs::saveData("kinds_text", QStringLiteral("第一课")));
    tessa::unawaited(Prefs::saveData("kinds_list", QStringList{"a", "b"}));
    tessa::unawaited(Prefs::saveData("kinds_variant_list", QVariantList{"c"}));
    EXPECT_EQ(await(Prefs::getData("kinds_int", 0)).toLongLong(), 42);
    EXPECT_EQ(await(Prefs::getData("kinds_big", qint64(0))).toLongLong(), qint64(1) << 40);
    EXPECT_EQ(await(Prefs::getData("kinds_text", QString())).toString(), QStringLiteral("第一课"));
    EXPECT_EQ(await(Prefs::getData("kinds_list", QStringList())).toStringList(), (QStringList{"a", "b"}));
    // A QVariantList as the default asks for the same list kind as a QStringList does.
    EXPECT_EQ(await(Prefs::getData("kinds_list", QVariantList())).toStringList(), (QStringList{"a", "b"}));
    // A QVariantList of texts is accepted on saving and reads back as a list of texts.
    EXPECT_EQ(await(Prefs::getData("kinds_variant_list", QStringList())).toStringList(), QStringList{"c"});
    // A key read with another kind than it holds reads as none.
    EXPECT_FALSE(await(Prefs::getData("kinds_text", 0)).isValid());
}

TEST_F(PreferenceDbTest, UnsupportedKindsFailAndTouchNothing) {
    await(Prefs::saveData("typed", QStringLiteral("kept")));
    const QVariant unsupported[] = {QVariant(1.5), QVariant(true), QVariant(), QVariant(QVariantMap{{"a", 1}}),
                                    QVariant(QByteArray("x"))};
    for (const QVariant& value : unsupported) {
        // The kind of the default is checked even though the key exists and holds a text, so the
        // read fails here and does not give none.
        expectTypeError([&] { return Prefs::getData("typed", value); });
        expectTypeError([&] { return Prefs::saveData("typed", value); });
    }
    // saveData takes lists of texts only.
    expectTypeError([&] { return Prefs::saveData("typed", QVariantList{"a", 1}); });
    // None of the six refused saves, five from the loop and the mixed list, may have replaced or
    // removed the text.
    EXPECT_EQ(await(Prefs::getData("typed", QString())).toString(), QStringLiteral("kept"));
}

TEST_F(PreferenceDbTest, CallersListChangedAfterSaveLeavesTheStoredOneAlone) {
    QStringList names{"a", "b"};
    // The task is not awaited, so the list below is changed while the save may still be under way.
    tessa::unawaited(Prefs::saveData("copied_list", names));
    names.append("c");
    names[0] = "changed";
    QStringList read = await(Prefs::getData("copied_list", QStringList())).toStringList();
    EXPECT_EQ(read, (QStringList{"a", "b"}));
    read.append("d");  // and a read is a copy too
    EXPECT_EQ(await(Prefs::getData("copied_list", QStringList())).toStringList(), (QStringList{"a", "b"}));
}

// (The name a lesson without one is kept under is the study session's: see its tests.)
TEST_F(PreferenceDbTest, PerVideoKeyIsClickKeyFollowedByTheBaseName) {
    const QString perVideo = preference_keys::clickKeyFor(QStringLiteral("Lesson 1"));
    EXPECT_EQ(perVideo, QStringLiteral("click_key_Lesson 1"));
    tessa::unawaited(Prefs::saveData(perVideo, 12));
    EXPECT_EQ(await(Prefs::getData(preference_keys::clickKeyFor(QStringLiteral("Lesson 1")), 0)).toLongLong(), 12);
}

// Checks the rule alone, without the store. With a, b, c stored, adding a takes it from the front
// and puts it last, giving b, c, a; adding c leaves the order as it was. An invalid value counts
// as an empty list.
TEST_F(PreferenceDbTest, VideoKeyRuleAppendsOnceAndMovesARepeatToTheEnd) {
    const struct {
        QVariant stored;
        const char* name;
        QStringList expected;
    } cases[] = {
        {QVariant(), "a", {"a"}},
        {QVariant(QStringList()), "a", {"a"}},
        {QVariant(QStringList{"a", "b"}), "c", {"a", "b", "c"}},
        {QVariant(QStringList{"a", "b", "c"}), "a", {"b", "c", "a"}},
        {QVariant(QStringList{"a", "b", "c"}), "c", {"a", "b", "c"}},
    };
    for (const auto& c : cases) EXPECT_EQ(videoKeyWith(c.stored, c.name), c.expected) << c.name;
}

TEST_F(PreferenceDbTest, ReimportMovesTheNameToTheEndOfVideoKey) {
    // The expected lists are exact, so names left under this key by anything earlier in the
    // process would break them.
    await(Prefs::removeData(preference_keys::videoKey));
    await(updateVideoKey("Lesson 1"));
    EXPECT_EQ(await(Prefs::getData(preference_keys::videoKey, QStringList())).toStringList(), QStringList{"Lesson 1"});
    await(updateVideoKey("Lesson 2"));
    await(updateVideoKey("Lesson 3"));
    // The list goes from 1, 2, 3 to 2, 3, 1: the repeat moves and is not doubled.
    await(updateVideoKey("Lesson 1"));
    EXPECT_EQ(await(Prefs::getData(preference_keys::videoKey, QStringList())).toStringList(),
              (QStringList{"Lesson 2", "Lesson 3", "Lesson 1"}));
}

TEST_F(PreferenceDbTest, ManyWritesInARowAllReachThePlugin) {
    // Stays empty until the last round, which is the only one whose task is kept.
    QCoro::Task<> last;
    for (int i = 0; i < 1000; ++i) {
        if (i < 999)
            tessa::unawaited(Prefs::saveData(QStringLiteral("burst_%1").arg(i % 7), i));
        else
            last = Prefs::saveData(QStringLiteral("burst_%1").arg(i % 7), i);
    }
    // Only the last save is awaited, so the check below also relies on the earlier ones having
    // reached the plug-in by then.
    await(std::move(last));
    QVariantMap stored;
    // Asks the plug-in directly, since App's copy would show the new values even if the writes had
    // never got there. The reply must come before handle returns, because stored is read right
    // after.
    installPlugin()->handle(
        {"getAll", {}}, tessa::MethodResult([&](bool, QVariant value, std::exception_ptr) { stored = value.toMap(); }));
    for (int k = 0; k < 7; ++k) {
        // The largest i up to 999 with i % 7 == k. For k = 0, 999 % 7 is 5, giving 994; for k = 5
        // it is 999 itself; for k = 6, 993 % 7 is 6, giving 993.
        const int lastOfKey = 999 - ((999 - k) % 7);
        EXPECT_EQ(stored.value(QStringLiteral("burst_%1").arg(k)).toLongLong(), lastOfKey) << k;
    }
}

TEST_F(PreferenceDbTest, StoreFailureReachesTheWaitingWriter) {
    await(Prefs::getData("failing", 0));  // the store is loaded before the plug-in fails
    // Takes the plug-in's place on the channel, so each call made from here on is answered with an
    // error.
    tessa::ChannelRegistry::instance().setHandler(tessa::channels::key_value_store::kName,
                                                  [](const tessa::MethodCall&, const tessa::MethodResult& result) {
                                                      result.error(QStringLiteral("disk"), QStringLiteral("no space"));
                                                  });
    // The error reply surfaces as an exception in whoever awaits the save. EXPECT_THROW does not
    // end the test when it fails, so the plug-in is put back below either way.
    EXPECT_THROW(await(Prefs::saveData("failing", 1)), tessa::PlatformError);
    // Without this the failing handler would stay for the rest of the process and break later
    // tests too.
    installPlugin();
    await(Prefs::saveData("failing", 2));  // later writes go through again
    EXPECT_EQ(await(Prefs::getData("failing", 0)).toLongLong(), 2);
}

TEST_F(PreferenceDbTest, ConcurrentFirstObtainsShareOneStore) {
    // Started together before anything waited; they all reach the same in-memory copy.
    auto first = KeyValueStore::getInstance();
    // Made before the first task is awaited, so it cannot count on that one having been waited
    // for.
    auto second = KeyValueStore::getInstance();
    EXPECT_EQ(await(std::move(first)), await(std::move(second)));
}

}  // namespace
}  // namespace app
