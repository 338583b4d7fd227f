// The preference store across real restarts of a program, and under SIGKILL while writing.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include "key_value_store_file.h"
#include "support/event_loop.h"

namespace {

// Each test gets a fresh fixture and so a fresh home folder. Every run is a separate process, so a
// value can pass from one run to the next only through the settings file.
class PreferencesRestartTest : public testing::Test {
protected:
    // Blocks until the helper exits, for up to 20 seconds, and expects exit code 0. Trimming
    // removes the newline the helper prints, so results compare directly with plain texts.
    QString run(const QStringList& arguments) {
        QProcess process;
        process.setProcessEnvironment(environment());
        process.start(QStringLiteral(PREFERENCES_HELPER), arguments);
        EXPECT_TRUE(process.waitForFinished(20'000));
        EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
        return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
    }
    // Keeps the caller's environment and replaces only the two XDG folders, so the helper never
    // touches the real user's settings.
    QProcessEnvironment environment() const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_CONFIG_HOME", _home.filePath("config"));
        env.insert("XDG_DATA_HOME", _home.filePath("data"));
        return env;
    }
    // The last part must match the application name the helper sets; otherwise the tests would
    // look for the file in the wrong folder.
    QString settingsFolder() const { return _home.filePath("config/TessaPlayer"); }
    QTemporaryDir _home;
};

TEST_F(PreferencesRestartTest, ValuesSurviveARestart) {
    EXPECT_EQ(run({"get", "click_key", "text"}), "none");
    run({"save", "click_key", "text", "Lesson 1"});
    run({"save", "click_key_Lesson 1", "int", "17"});
    run({"save", "video_key", "list", "Lesson 2", "Lesson 1"});
    EXPECT_EQ(run({"get", "click_key", "text"}), "Lesson 1");
    EXPECT_EQ(run({"get", "click_key_Lesson 1", "int"}), "17");
    // The helper joins list entries with a bar, so this checks their order as well as their
    // content.
    EXPECT_EQ(run({"get", "video_key", "list"}), "Lesson 2|Lesson 1");
}

TEST_F(PreferencesRestartTest, CorruptSettingsFileIsSetAsideAndTheProgramStartsEmpty) {
    run({"save", "click_key", "text", "Lesson 1"});
    const QString path = settingsFolder() + "/settings.json";
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // Cuts the JSON off in the middle of a string, as an interrupted write would.
    file.write("{\"click_key\": \"Less");
    file.close();
    QProcess process;
    process.setProcessEnvironment(environment());
    process.start(QStringLiteral(PREFERENCES_HELPER), {"get", "click_key", "text"});
    ASSERT_TRUE(process.waitForFinished(20'000));
    EXPECT_EQ(process.exitCode(), 0);
    const QString out = QString::fromUtf8(process.readAllStandardOutput());
    EXPECT_TRUE(out.contains("is unreadable")) << out.toStdString();
    EXPECT_TRUE(out.endsWith("none\n")) << out.toStdString();
    // Exactly one set-aside file must exist, so the damaged content is kept beside the settings
    // and not discarded.
    EXPECT_EQ(QDir(settingsFolder()).entryList({"settings.json.corrupt-*"}).size(), 1);
}

TEST_F(PreferencesRestartTest, KillingTheProgramWhileItWritesNeverLeavesAnUnreadableFile) {
    auto* random = QRandomGenerator::global();
    // The attempts share one home folder, so from the second on the helper starts with whatever
    // the last kill left behind.
    for (int attempt = 0; attempt < 8; ++attempt) {
        QProcess process;
        process.setProcessEnvironment(environment());
        process.start(QStringLiteral(PREFERENCES_HELPER), {"hammer"});
        ASSERT_TRUE(process.waitForReadyRead(20'000));  // "ready": writing has begun
        // The kill lands at a moment picked at random while the writes go on.
        testing_support::waitThrough(std::chrono::milliseconds(random->bounded(50, 400)));
        // On Unix this sends SIGKILL, which the helper can't handle, so no write at exit can
        // repair a half-written file.
        process.kill();
        ASSERT_TRUE(process.waitForFinished(20'000));

        const QString path = settingsFolder() + "/settings.json";
        if (!QFile::exists(path)) continue;  // killed before the first write reached the disk
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        QString error;
        const auto values = host::key_value_store_file::decode(file.readAll(), &error);
        ASSERT_TRUE(values) << "attempt " << attempt << ": " << error.toStdString();
        // A file that parses must also hold whole values: the round as a 64-bit integer, and the
        // list with both of its entries.
        EXPECT_EQ(values->value("round").typeId(), QMetaType::LongLong);
        EXPECT_EQ(values->value("list").toStringList().size(), 2);
    }
    // A helper that found a bad file at its start would have set it aside, so an empty result
    // covers the restarts between attempts as well.
    EXPECT_TRUE(QDir(settingsFolder()).entryList({"settings.json.corrupt-*"}).isEmpty());
}

}  // namespace
