// The cache of speech activities on its own, in a temporary folder.
#include "speech_activity_cache.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <random>

namespace {

using host::speech_activity::ActivityCache;
using host::speech_activity::FileStamp;
using host::speech_activity::stampOf;

// The most frames a video of the tests may have: a two-hour film.
constexpr qint64 kLongest = 720000;

QByteArray randomActivity(qsizetype frames, unsigned seed = 1) {
    std::mt19937 random(seed);
    QByteArray activity(frames, '\0');
    for (char& frame : activity) frame = char(random() % 2);
    return activity;
}

class CacheEntries : public ::testing::Test {
protected:
    QTemporaryDir dir;
    const ActivityCache cache{dir.filePath(QStringLiteral("speech-activity"))};
    const QString video = QStringLiteral("/videos/第一课 lesson.mp4");
    const FileStamp stamp{123456789, 1'700'000'000'123'456'789};
};

TEST(CacheFolder, IsInTheUsersCacheFolder) {
    EXPECT_EQ(ActivityCache::defaultFolder(),
              QString::fromLocal8Bit(qgetenv("XDG_CACHE_HOME")) + QStringLiteral("/TessaPlayer/speech-activity"));
}

// Bits are packed eight to a byte: lengths on either side of a byte's end, and a two-hour film.
class CacheEntryLengths : public CacheEntries, public ::testing::WithParamInterface<int> {};

TEST_P(CacheEntryLengths, WhatIsWrittenIsReadBackForTheSameStamp) {
    const QByteArray activity = randomActivity(GetParam());
    ASSERT_TRUE(cache.write(video, stamp, activity));
    const std::optional<QByteArray> read = cache.read(video, stamp, kLongest);
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(*read, activity);
}

INSTANTIATE_TEST_SUITE_P(Frames, CacheEntryLengths, ::testing::Values(0, 1, 7, 8, 9, 720000));

struct OtherState {
    const char* name;
    FileStamp stamp;
};

class AnotherStateOfTheFile : public CacheEntries, public ::testing::WithParamInterface<OtherState> {};

TEST_P(AnotherStateOfTheFile, FindsNothing) {
    ASSERT_TRUE(cache.write(video, stamp, randomActivity(100)));
    EXPECT_FALSE(cache.read(video, GetParam().stamp, kLongest).has_value());
}

INSTANTIATE_TEST_SUITE_P(Stamps, AnotherStateOfTheFile,
                         ::testing::Values(OtherState{"oneByteLonger", {123456790, 1'700'000'000'123'456'789}},
                                           OtherState{"oneNanosecondLater", {123456789, 1'700'000'000'123'456'790}},
                                           OtherState{"older", {123456789, 1'600'000'000'000'000'000}}),
                         [](const auto& info) { return std::string(info.param.name); });

struct Damage {
    const char* name;
    QByteArray (*apply)(QByteArray entry);
};

class DamagedEntry : public CacheEntries, public ::testing::WithParamInterface<Damage> {};

TEST_P(DamagedEntry, IsIgnoredAndAWriteReplacesIt) {
    const QByteArray activity = randomActivity(5000);
    ASSERT_TRUE(cache.write(video, stamp, activity));
    QFile file(cache.fileFor(video));
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    const QByteArray damaged = GetParam().apply(file.readAll());
    file.resize(0);
    file.seek(0);
    file.write(damaged);
    file.close();

    EXPECT_FALSE(cache.read(video, stamp, kLongest).has_value());
    ASSERT_TRUE(cache.write(video, stamp, activity));
    EXPECT_EQ(cache.read(video, stamp, kLongest), activity);
}

INSTANTIATE_TEST_SUITE_P(Damages, DamagedEntry,
                         ::testing::Values(Damage{"empty", [](QByteArray) { return QByteArray(); }},
                                           Damage{"cutInHalf", [](QByteArray e) { return e.first(e.size() / 2); }},
                                           Damage{"oneBitFlippedInTheActivity",
                                                  [](QByteArray e) {
                                                      e[e.size() - 100] = char(e[e.size() - 100] ^ 0x10);
                                                      return e;
                                                  }},
                                           Damage{"oneBitFlippedInTheHeader",
                                                  [](QByteArray e) {
                                                      e[5] = char(e[5] ^ 0x01);
                                                      return e;
                                                  }},
                                           Damage{"aByteMore", [](QByteArray e) { return e + '\0'; }},
                                           Damage{"somethingElse",
                                                  [](QByteArray) { return QByteArray("{\"activity\": [1, 0, 1]}"); }}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(CacheEntries, EachVideoHasAnEntryOfItsOwn) {
    const QString other = QStringLiteral("/videos/第一课 lesson.mp4.bak");
    ASSERT_TRUE(cache.write(video, stamp, randomActivity(300, 1)));
    ASSERT_TRUE(cache.write(other, stamp, randomActivity(300, 2)));
    EXPECT_NE(cache.fileFor(video), cache.fileFor(other));
    EXPECT_EQ(cache.read(video, stamp, kLongest), randomActivity(300, 1));
    EXPECT_EQ(cache.read(other, stamp, kLongest), randomActivity(300, 2));
    // An entry under another video's name is not taken for that video.
    QFile::remove(cache.fileFor(other));
    ASSERT_TRUE(QFile::copy(cache.fileFor(video), cache.fileFor(other)));
    EXPECT_FALSE(cache.read(other, stamp, kLongest).has_value());
}

// Entries are replaced whole (a temporary file renamed over the old one): nothing else is left.
TEST_F(CacheEntries, LeavesOneFilePerVideoAndNothingElse) {
    for (int round = 0; round < 3; ++round) {
        ASSERT_TRUE(cache.write(video, {stamp.size + round, stamp.modifiedNs}, randomActivity(1000, round)));
        ASSERT_TRUE(cache.write(video + QStringLiteral(".2"), stamp, randomActivity(10, round)));
    }
    const QStringList files = QDir(cache.folder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    EXPECT_EQ(files.size(), 2) << files.join(QLatin1Char(' ')).toStdString();
    EXPECT_TRUE(files.contains(QFileInfo(cache.fileFor(video)).fileName()));
}

// An entry that holds more frames than the video can have is not believed, checksum or not.
TEST_F(CacheEntries, AnEntryLongerThanTheVideoIsNotTaken) {
    const QByteArray activity = randomActivity(1000);
    ASSERT_TRUE(cache.write(video, stamp, activity));
    EXPECT_FALSE(cache.read(video, stamp, 999).has_value());
    EXPECT_EQ(cache.read(video, stamp, 1000), activity);
}

// What the cache reads of its own files, from the kernel's count for this process.
qint64 bytesReadSoFar() {
    QFile io(QStringLiteral("/proc/self/io"));
    if (!io.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : io.readAll().split('\n'))
        if (line.startsWith("rchar:")) return line.mid(6).trimmed().toLongLong();
    return -1;
}

// Something other than an entry where the entry should be. `make` puts it at `entry`; `notes` is
// another file of the user's, which nothing may change.
struct Intruder {
    const char* name;
    bool (*make)(const QString& entry, const QString& notes);
    bool link = false;
    // It leads out of the test's folder: a write through it, were the cache ever to do one again,
    // would change the machine (as root, replace /dev/zero), so only reads are tried on it.
    bool leadsOutside = false;
};

class NotAnEntry : public CacheEntries, public ::testing::WithParamInterface<Intruder> {
protected:
    void SetUp() override {
        ASSERT_TRUE(QDir().mkpath(cache.folder()));
        QFile file(notes);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(kNotes);
        file.close();
        ASSERT_TRUE(GetParam().make(cache.fileFor(video), notes));
    }
    QByteArray notesNow() const {
        QFile file(notes);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    static constexpr const char* kNotes = "Lesson one: 你好, 谢谢.\n";
    const QString notes = dir.filePath(QStringLiteral("notes.txt"));
};

TEST_P(NotAnEntry, IsNotReadAndWhatItLeadsToIsLeftAlone) {
    const qint64 before = bytesReadSoFar();
    ASSERT_GE(before, 0);
    EXPECT_FALSE(cache.read(video, stamp, kLongest).has_value());
    // Neither waited on nor read beyond what an entry of the video can hold.
    EXPECT_LT(bytesReadSoFar() - before, 1 << 20);
    EXPECT_EQ(notesNow(), kNotes);
    // A link is removed, the file it led to kept.
    if (GetParam().link) {
        EXPECT_FALSE(QFileInfo(cache.fileFor(video)).isSymLink());
        EXPECT_TRUE(QFileInfo(notes).isFile());
    }
}

TEST_P(NotAnEntry, IsReplacedByAWriteRatherThanWrittenThrough) {
    if (GetParam().leadsOutside) GTEST_SKIP() << "a write through it would change the machine outside the test";
    const QByteArray activity = randomActivity(2000);
    ASSERT_TRUE(cache.write(video, stamp, activity));
    EXPECT_EQ(notesNow(), kNotes);
    const QFileInfo entry(cache.fileFor(video));
    EXPECT_FALSE(entry.isSymLink());
    EXPECT_TRUE(entry.isFile());
    EXPECT_EQ(cache.read(video, stamp, kLongest), activity);
}

INSTANTIATE_TEST_SUITE_P(
    Intruders, NotAnEntry,
    ::testing::Values(
        Intruder{"linkToAnotherFile",
                 [](const QString& entry, const QString& notes) { return QFile::link(notes, entry); }, true},
        Intruder{"linkToDevZero",
                 [](const QString& entry, const QString&) { return QFile::link(QStringLiteral("/dev/zero"), entry); },
                 true, true},
        Intruder{"namedPipe", [](const QString& entry,
                                 const QString&) { return ::mkfifo(QFile::encodeName(entry).constData(), 0600) == 0; }},
        // A gibibyte that takes no room: its bytes are a hole in the file.
        Intruder{"aGibibyte",
                 [](const QString& entry, const QString&) {
                     QFile file(entry);
                     return file.open(QIODevice::WriteOnly) && file.resize(qint64(1) << 30);
                 }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CacheEntries, AFolderThatCannotBeMadeFailsTheWriteWithAReason) {
    QFile blocker(dir.filePath(QStringLiteral("speech-activity")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));  // a file where the folder should be
    blocker.close();
    QString error;
    EXPECT_FALSE(cache.write(video, stamp, randomActivity(10), &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(cache.read(video, stamp, kLongest).has_value());
}

// The stamp of a file -------------------------------------------------------------------------------

TEST(StampOfAFile, TellsEachChangeOfAFileAndNothingOfWhatIsNotOne) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("lesson.mp4"));
    EXPECT_FALSE(stampOf(path).has_value());
    EXPECT_FALSE(stampOf(dir.path()).has_value());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("0123456789");
    file.close();
    const std::optional<FileStamp> first = stampOf(path);
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(first->size, 10);
    EXPECT_EQ(stampOf(path), first);

    // Touched: only its time changes.
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.setFileTime(QDateTime::fromMSecsSinceEpoch(1'600'000'000'000), QFileDevice::FileModificationTime));
    file.close();
    const std::optional<FileStamp> touched = stampOf(path);
    ASSERT_TRUE(touched.has_value());
    EXPECT_EQ(touched->size, 10);
    EXPECT_EQ(touched->modifiedNs, 1'600'000'000'000'000'000);

    // One byte more, its time put back: the size tells.
    ASSERT_TRUE(file.open(QIODevice::Append));
    file.write("x");
    file.flush();
    ASSERT_TRUE(file.setFileTime(QDateTime::fromMSecsSinceEpoch(1'600'000'000'000), QFileDevice::FileModificationTime));
    file.close();
    const std::optional<FileStamp> longer = stampOf(path);
    ASSERT_TRUE(longer.has_value());
    EXPECT_EQ(longer->modifiedNs, touched->modifiedNs);
    EXPECT_EQ(longer->size, 11);
}

}  // namespace
