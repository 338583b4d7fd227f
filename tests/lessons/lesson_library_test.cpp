// The lesson library on a temporary documents folder: the lessons it finds, the lesson it
// restores, the files it takes in and the lessons it deletes, with the records in the real store.
#include "lessons/lesson_library.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <tessa/channels/key_value_store.h>
#include <tessa/engine/errors.h>
#include <tessa/engine/method_channel.h>
#include <tessa/engine/unawaited.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <cerrno>

#include "key_value_store_plugin.h"
#include "platform/console.h"
#include "platform/documents_directory.h"
#include "platform/file_system.h"
#include "subtitles/srt_file.h"
#include "support/store_plugin.h"
#include "support/task_runner.h"
#include "zel_database/src/preference/preference_db.h"

namespace {

using app::FileDataModel;
using app::LessonLibrary;
using app::ZelPreferenceDBManager;
using app::preference_keys::clickKey;
using app::preference_keys::videoKey;
using testing_support::await;

// The real files, but a listing may be given its order, and a copy or a removal may fail as the
// system would make it fail.
class FaultyFileSystem : public app::FileSystem {
public:
    // When set, it is the answer for whatever directory is asked for, and the disk is not read.
    std::optional<std::vector<app::DirectoryEntry>> listing;
    // Empty lets copies through to the real files; otherwise each copy fails with this text and
    // copyOsError.
    QString copyError;
    int copyOsError = 0;
    // Full paths, compared as strings, so they must be spelled exactly as the library passes them
    // to remove().
    QSet<QString> failingRemovals;

    QCoro::Task<std::vector<app::DirectoryEntry>> list(QString directory) override {
        if (listing) co_return *listing;
        co_return co_await _real->list(directory);
    }
    QCoro::Task<> copy(QString source, QString target) override {
        // Thrown before the real copy begins, so a simulated failure leaves the target folder as
        // it was.
        if (!copyError.isEmpty()) throw app::FileSystemError(copyError, copyOsError);
        co_await _real->copy(source, target);
    }
    QCoro::Task<bool> exists(QString path) override { return _real->exists(path); }
    QCoro::Task<> remove(QString path) override {
        // The real removal is not reached, so the file is still on disk afterwards, as with a true
        // permission error.
        if (failingRemovals.contains(path)) throw app::FileSystemError(QStringLiteral("Permission denied: ") + path);
        co_await _real->remove(path);
    }
    QCoro::Task<bool> isSpecialFile(QString path) override { return _real->isSpecialFile(path); }
    QCoro::Task<> removeLeftovers(QString directory) override { return _real->removeLeftovers(directory); }

private:
    std::unique_ptr<app::FileSystem> _real = app::FileSystem::makeReal();
};

// What was in the folder names an existing user's lessons: these keys must read as before.
const QStringList kKeys{clickKey,      videoKey,        "click_key_lesson", "click_key_other",
                        "click_key_a", "click_key_a.b", "click_key_lower"};

// Gives each test an empty documents folder, a second folder to pick files from, and hooks that
// replace the documents source, the file system and the console. The hooks are global, so
// TearDown() has to take them out again.
class Lessons : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString documents;
    QString outside;
    // Not owned: SetUp() hands the object to FileSystem::setInstance() and keeps this pointer to
    // set its faults. Not to be used once TearDown() has reset the instance.
    FaultyFileSystem* files = nullptr;
    // Looked at on each request for the folder, so a test can switch the failure on and off
    // midway.
    bool documentsFail = false;
    QStringList console;

    static void SetUpTestSuite() { testing_support::installStorePlugin(); }

    void SetUp() override {
        // The store outlives a single test, so its keys are cleared before each one, even if the
        // test before it failed. A test that writes a new key has to add it to kKeys.
        for (const QString& key : kKeys) await(ZelPreferenceDBManager::removeData(key));
        documents = dir.filePath("documents");
        outside = dir.filePath("picked from");
        QDir().mkpath(documents);
        QDir().mkpath(outside);
        app::DocumentsDirectory::setSource([this]() -> QCoro::Task<QString> {
            if (documentsFail)
                throw tessa::PlatformError(QStringLiteral("no-documents"), QStringLiteral("cannot be read"));
            // A copy: QCoro's promise moves from a non-const lvalue handed to co_return.
            co_return QString(documents);
        });
        auto fileSystem = std::make_unique<FaultyFileSystem>();
        // Taken before the move below, which leaves fileSystem empty.
        files = fileSystem.get();
        app::FileSystem::setInstance(std::move(fileSystem));
        app::Console::setSink([this](const QString& line) { console << line; });
    }

    // Pending events run first, while the hooks are still in place. The console sink and the
    // documents source capture this fixture, so they must be gone before it is destroyed.
    void TearDown() override {
        testing_support::drainEvents();  // the store writes not waited for
        app::Console::setSink(nullptr);
        app::DocumentsDirectory::setSource(nullptr);
        app::FileSystem::setInstance(nullptr);
    }

    // Writes the documents folder's files (a name ending in "/" is a folder).
    void fill(const QStringList& names) {
        for (const QString& name : names) {
            if (name.endsWith('/')) {
                ASSERT_TRUE(QDir().mkpath(documents + "/" + name));
                continue;
            }
            // Each file holds its own name, so a test can tell from the contents which file it is
            // looking at.
            write(documents + "/" + name, "bytes of " + name.toUtf8());
        }
    }
    // Returns nothing because ASSERT_TRUE needs a void function. A failure ends this function, not
    // the calling test.
    static void write(const QString& path, const QByteArray& bytes) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
        file.write(bytes);
    }
    // A file that cannot be opened reads as empty, just like an empty file; compare with the
    // expected bytes to tell that it exists.
    static QByteArray read(const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // Hidden entries are included so that a temporary left behind by a copy shows up in the
    // comparison. Sorting makes the result independent of the listing order.
    QStringList folder() const {
        QStringList names = QDir(documents).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        names.sort();
        return names;
    }
    // The second argument is a value of the expected type, such as QString() or qint64(0). A key
    // that is not set gives an invalid QVariant, which the tests use to see that a record is
    // absent.
    QVariant stored(const QString& key, const QVariant& kind) {
        return await(ZelPreferenceDBManager::getData(key, kind));
    }
    void store(const QString& key, const QVariant& value) { await(ZelPreferenceDBManager::saveData(key, value)); }
};

// Finding lessons -------------------------------------------------------------------------

struct FoundCase {
    // Becomes part of the test's name, so it must be unique in its list and hold only letters and
    // digits.
    const char* name;
    QStringList folder;
    QStringList records;                  // base names, sorted (the system's listing has no order)
    QString lesson;                       // whose subtitle file is looked up
    std::optional<QString> subtitleFile;  // its file name
};

class LessonsFound : public Lessons, public ::testing::WithParamInterface<FoundCase> {};

TEST_P(LessonsFound, AreTheVideosWithTheirSubtitleFilesOfTheSameName) {
    const FoundCase& c = GetParam();
    fill(c.folder);
    const std::vector<FileDataModel> records = await(LessonLibrary::records());
    QStringList names;
    for (const FileDataModel& record : records) {
        // The dot at the end pins fileName to the name without its last extension: for a.b.MP4 it
        // must be "a.b". A plain "a" would also pass here and is caught by the comparison with
        // c.records.
        EXPECT_TRUE(record.videoName.startsWith(documents + "/" + record.fileName + "."))
            << record.videoName.toStdString();
        EXPECT_EQ(read(record.videoName), "bytes of " + app::fileNameOf(record.videoName).toUtf8());
        // A record leaves the subtitle file open even when one lies beside the video;
        // subtitleFileOf() looks it up separately.
        EXPECT_FALSE(record.srtName);
        EXPECT_TRUE(console.contains("Found file in App Docs: " + record.videoName));
        names << record.fileName;
    }
    names.sort();
    EXPECT_EQ(names, c.records);
    // Together with the check in the loop this means one line per lesson and none for the files
    // passed over.
    EXPECT_EQ(console.size(), int(records.size())) << console.join('\n').toStdString();

    const std::optional<QString> subtitles = await(LessonLibrary::subtitleFileOf(c.lesson));
    EXPECT_EQ(subtitles, c.subtitleFile ? std::optional<QString>(documents + "/" + *c.subtitleFile) : std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(
    Folders, LessonsFound,
    ::testing::Values(
        FoundCase{"Empty", {}, {}, "Lesson 1", std::nullopt},
        FoundCase{"WithSubtitles", {"Lesson 1.MP4", "Lesson 1.srt"}, {"Lesson 1"}, "Lesson 1", "Lesson 1.srt"},
        FoundCase{"WithoutSubtitles", {"Lesson 1.MP4", "Lesson 2.srt"}, {"Lesson 1"}, "Lesson 1", std::nullopt},
        // Linux videos mostly end in ".mp4"; a subtitle file may end in ".SRT".
        FoundCase{"AnyLetterCase", {"a.mp4", "b.Mp4", "a.SRT"}, {"a", "b"}, "a", "a.SRT"},
        FoundCase{
            "AFolderOrAnotherFileIsNoLesson", {"x.MP4/", "notes.txt", "a.MP4", "a.srt.txt"}, {"a"}, "a", std::nullopt},
        // Only the last extension goes: a.b.srt belongs to a.b, not to a.
        FoundCase{"SeveralDots", {"a.b.MP4", "a.b.srt", "a.srt"}, {"a.b"}, "a.b", "a.b.srt"},
        FoundCase{
            "ChineseAndMarkup", {"第一课 <b>.MP4", "第一课 <b>.srt"}, {"第一课 <b>"}, "第一课 <b>", "第一课 <b>.srt"}),
    [](const auto& info) { return std::string(info.param.name); });

// Two separate failures: first the source of the folder's path throws, then the path is known but
// the folder itself is gone. Neither may pass for an empty list of lessons.
TEST_F(Lessons, AFolderThatCannotBeFoundFailsTheListing) {
    documentsFail = true;
    EXPECT_THROW(await(LessonLibrary::records()), tessa::PlatformError);
    documentsFail = false;
    QDir(documents).removeRecursively();
    EXPECT_THROW(await(LessonLibrary::records()), std::exception);
}

struct RestoreCase {
    const char* name;
    // An empty string is a valid value and differs from unset: ARememberedEmptyName has a
    // remembered lesson whose name is "".
    QVariant remembered;                            // none: "click_key" unset
    std::vector<std::pair<QString, bool>> entries;  // in listing order: name, is a file
    QString restored;                               // the video's file name; empty: none
};

class LessonToRestore : public Lessons, public ::testing::WithParamInterface<RestoreCase> {};

// Sets up the remembered name and a listing in fixed order, then runs the two steps of a restore:
// rememberedLesson() reads the name and lessonToRestore() looks for its video.
TEST_P(LessonToRestore, IsTheLastListedVideoOfTheRememberedName) {
    const RestoreCase& c = GetParam();
    if (c.remembered.isValid()) store(clickKey, c.remembered);
    std::vector<app::DirectoryEntry> entries;
    for (const auto& [name, isFile] : c.entries) entries.push_back({documents + "/" + name, isFile});
    // The entries exist in this list alone, with no files behind them. A real listing has no
    // dependable order, so "last" could not be tested with one.
    files->listing = entries;
    const std::optional<QString> remembered = await(LessonLibrary::rememberedLesson());
    EXPECT_EQ(remembered.has_value(), c.remembered.isValid());
    const std::optional<FileDataModel> lesson = await(LessonLibrary::lessonToRestore(remembered));
    if (c.restored.isEmpty()) {
        EXPECT_FALSE(lesson) << lesson->videoName.toStdString();
    } else {
        ASSERT_TRUE(lesson);
        // The base name must equal the remembered one, while videoName below keeps the extension's
        // letter case as listed, such as a.Mp4.
        EXPECT_EQ(lesson->fileName, c.remembered.toString());
        EXPECT_EQ(lesson->videoName, documents + "/" + c.restored);
    }
    // Finding it writes nothing back.
    EXPECT_EQ(stored(clickKey, QString()), c.remembered);
}

INSTANTIATE_TEST_SUITE_P(
    Listings, LessonToRestore,
    ::testing::Values(RestoreCase{"NothingRemembered", QVariant(), {{"a.MP4", true}}, ""},
                      RestoreCase{"ItsVideoIsGone", "b", {{"a.MP4", true}, {"b.srt", true}}, ""},
                      RestoreCase{"LowerCaseIsAVideoToo", "a", {{"a.mp4", true}}, "a.mp4"},
                      RestoreCase{"AnyLetterCase", "a", {{"a.Mp4", true}, {"b.MP4", true}}, "a.Mp4"},
                      RestoreCase{"AFolderIsNoVideo", "a", {{"a.MP4", false}}, ""},
                      RestoreCase{"SeveralDots", "a.b", {{"a.MP4", true}, {"a.b.MP4", true}}, "a.b.MP4"},
                      RestoreCase{"ARememberedEmptyName", "", {{".MP4", true}, {"MP4", true}}, ""},
                      RestoreCase{
                          "LastListedWins", "a", {{"x/a.MP4", true}, {"a.MP4", true}, {"b.MP4", true}}, "a.MP4"}),
    [](const auto& info) { return std::string(info.param.name); });

// Taking files in -------------------------------------------------------------------------

struct ImportCase {
    const char* name;
    QStringList folderBefore;
    QString file;  // picked from outside unless it names a file of the folder
    // The initialisers below are positional: fromTheFolder, copyError, osError, documentsFail,
    // missing. Moving a field changes the meaning of every case, and swapped bools would still
    // compile.
    bool fromTheFolder = false;
    QString copyError;
    int osError = 0;
    bool documentsFail = false;
    bool missing = false;  // the picked file is gone by the time it is copied
    // Outcome: the lesson's name, or empty when the import fails.
    QString imported;
    QStringList folderAfter;
};

class VideoTakenIn : public Lessons, public ::testing::WithParamInterface<ImportCase> {};

TEST_P(VideoTakenIn, CopiesTheVideoInAndListsItAsImported) {
    const ImportCase& c = GetParam();
    fill(c.folderBefore);
    // An earlier entry shows that an import adds to the list instead of replacing it, and that a
    // failed one leaves it alone.
    store(videoKey, QStringList{"earlier"});
    // The "/./" spells a path inside the folder differently from the target's path, so comparing
    // the two as plain strings would not reveal that they are the same file.
    const QString picked = c.fromTheFolder ? documents + "/./" + c.file : outside + "/" + c.file;
    if (!c.fromTheFolder && !c.missing) write(picked, "picked video");
    files->copyError = c.copyError;
    files->copyOsError = c.osError;
    documentsFail = c.documentsFail;

    // The outcome keeps an error instead of throwing it, so the folder can be checked first and
    // the error's text compared with the console line.
    auto outcome = std::make_shared<testing_support::ValueOutcome<QString>>();
    testing_support::detail::trackValue(LessonLibrary::importVideo(picked), outcome);
    ASSERT_TRUE(testing_support::runUntil([&] { return outcome->done; }));
    // Checked for success and failure alike: a failed import must leave neither a partial video
    // nor a temporary.
    EXPECT_EQ(folder(), c.folderAfter);
    if (!c.imported.isEmpty()) {
        ASSERT_FALSE(outcome->error) << tessa::describeError(outcome->error).toStdString();
        EXPECT_EQ(*outcome->value, c.imported);
        const QString target = documents + "/" + c.file;
        // Shows whose bytes won. A file already in the folder keeps "bytes of Lesson 1.MP4", while
        // in ReplacesAFileOfItsName the same name now holds "picked video".
        EXPECT_EQ(read(target), c.fromTheFolder ? "bytes of " + c.file.toUtf8() : QByteArray("picked video"));
        EXPECT_EQ(console, QStringList{"文件已复制到: " + target});
        EXPECT_EQ(stored(videoKey, QStringList()).toStringList(), (QStringList{"earlier", c.imported}));
    } else {
        ASSERT_TRUE(outcome->error);
        ASSERT_EQ(console.size(), 1);
        EXPECT_EQ(console.first(), "复制文件时出错: " + tessa::describeError(outcome->error));
        // A video that is not there is not listed as imported.
        EXPECT_EQ(stored(videoKey, QStringList()).toStringList(), QStringList{"earlier"});
    }
}

// AFullDisk and NoDocumentsFolder fail through the fixture's switches, while APickedFileThatIsGone
// names a file that was never written and so fails in the real copy. In all three the expected
// name is empty, which selects the failure branch of the test.
INSTANTIATE_TEST_SUITE_P(
    Files, VideoTakenIn,
    ::testing::Values(
        ImportCase{"New", {"a.MP4"}, "Lesson 1.MP4", false, "", 0, false, false, "Lesson 1", {"Lesson 1.MP4", "a.MP4"}},
        ImportCase{"LowerCase", {}, "lower.mp4", false, "", 0, false, false, "lower", {"lower.mp4"}},
        ImportCase{"ReplacesAFileOfItsName",
                   {"Lesson 1.MP4"},
                   "Lesson 1.MP4",
                   false,
                   "",
                   0,
                   false,
                   false,
                   "Lesson 1",
                   {"Lesson 1.MP4"}},
        ImportCase{"AFileOfTheFolderIsKept",
                   {"Lesson 1.MP4"},
                   "Lesson 1.MP4",
                   true,
                   "",
                   0,
                   false,
                   false,
                   "Lesson 1",
                   {"Lesson 1.MP4"}},
        ImportCase{"APickedFileThatIsGone", {}, "gone.MP4", false, "", 0, false, true, "", {}},
        ImportCase{"AFullDisk",
                   {"a.MP4"},
                   "b.MP4",
                   false,
                   "FileSystemException: disk full",
                   ENOSPC,
                   false,
                   false,
                   "",
                   {"a.MP4"}},
        ImportCase{"NoDocumentsFolder", {}, "b.MP4", false, "", 0, true, false, "", {}}),
    [](const auto& info) { return std::string(info.param.name); });

// Unlike importVideo(), a failed copy of subtitles does not reach the caller: the second await
// would throw if it did, and the console line is the one trace of it.
TEST_F(Lessons, ASubtitleFileIsCopiedInUnderItsOwnNameAndNeverFails) {
    const QString picked = outside + "/第一课 x.srt";
    write(picked, "cues");
    await(LessonLibrary::importSubtitleFile(picked));
    EXPECT_EQ(read(documents + "/第一课 x.srt"), "cues");
    EXPECT_EQ(console, QStringList{"文件已复制到: " + documents + "/第一课 x.srt"});
    EXPECT_FALSE(stored(clickKey, QString()).isValid());  // it writes no record

    console.clear();
    files->copyError = "FileSystemException: read-only";
    // other.srt is never written. The injected error comes before the real copy, so the line
    // carries its text and not that of a missing file.
    await(LessonLibrary::importSubtitleFile(outside + "/other.srt"));
    EXPECT_EQ(console, QStringList{"复制文件时出错: FileSystemException: read-only"});
    EXPECT_EQ(folder(), QStringList{"第一课 x.srt"});
}

TEST_F(Lessons, OnlyRegularFilesCanBeImported) {
    write(outside + "/a.MP4", "v");
    const QString fifo = outside + "/x.MP4";
    // The pipe has a video's extension, so it can be refused for its kind alone and not for its
    // name.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    EXPECT_TRUE(await(LessonLibrary::canImport(outside + "/a.MP4")));
    EXPECT_FALSE(await(LessonLibrary::canImport(fifo)));
    EXPECT_FALSE(await(LessonLibrary::canImport(outside)));
}

// What it reads of a lesson's subtitle file fails with the parse error and no word of its own.
TEST_F(Lessons, SubtitlesThatCannotBeReadFailWithTheReason) {
    write(documents + "/a.srt", "1\n00:00:01,000 --> 00:00:02,000\nHi\n");
    EXPECT_EQ(await(LessonLibrary::readSubtitles(documents + "/a.srt")).size(), 1u);
    // Differs from a.srt in one character: a dot instead of a comma before the milliseconds of the
    // start time. That is enough for the whole file to be refused.
    write(documents + "/b.srt", "1\n00:00:01.000 --> 00:00:02,000\nHi\n");
    EXPECT_THROW(await(LessonLibrary::readSubtitles(documents + "/b.srt")), app::SrtParseError);
    // Written out instead of EXPECT_THROW because the reason inside the exception is checked too.
    try {
        await(LessonLibrary::readSubtitles(documents + "/gone.srt"));
        ADD_FAILURE() << "a missing file was read";
    } catch (const app::SubtitleFileRefused& refused) {
        EXPECT_EQ(refused.reason(), app::SubtitleFileRefused::Reason::cannotOpen);
    }
    EXPECT_TRUE(console.isEmpty());
}

// Deleting --------------------------------------------------------------------------------

struct DeletionCase {
    const char* name;
    QStringList folderBefore;
    QString remembered;  // "click_key"; empty: unset
    QString deleted;
    // Written as message, space, file name; the test puts the documents folder in between. The
    // order counts.
    QStringList consoleLines;  // file names inside the folder
    QStringList folderAfter;
    bool forgetsTheRememberedOne;
};

class LessonDeletion : public Lessons, public ::testing::WithParamInterface<DeletionCase> {};

// The records of two lessons are stored, one is deleted, and the other's must survive. The order
// of the console lines shows that the video goes before the subtitles.
TEST_P(LessonDeletion, DeletesItsVideoThenItsSubtitlesThenItsRecords) {
    const DeletionCase& c = GetParam();
    fill(c.folderBefore);
    if (!c.remembered.isEmpty()) store(clickKey, c.remembered);
    store(videoKey, QStringList{"lesson", "other"});
    store("click_key_" + c.deleted, qint64(4));
    store("click_key_other", qint64(9));

    await(LessonLibrary::deleteLesson(c.deleted));
    testing_support::drainEvents();  // the removals of keys, not waited for
    QStringList expected;
    // Splits at the first space: "文件删除成功: lesson.MP4" becomes "文件删除成功:" and "lesson.MP4", and the
    // folder's path goes between them. The message itself must therefore hold no space.
    for (const QString& line : c.consoleLines)
        expected << line.section(' ', 0, 0) + " " + documents + "/" + line.section(' ', 1);
    EXPECT_EQ(console, expected);
    EXPECT_EQ(folder(), c.folderAfter);
    EXPECT_FALSE(stored("click_key_" + c.deleted, qint64(0)).isValid());
    EXPECT_EQ(stored("click_key_other", qint64(0)).toLongLong(), 9);
    // The remembered lesson is dropped only if it is the deleted one. In WithSubtitles "other" is
    // remembered while "lesson" is deleted, so the key stays.
    EXPECT_EQ(stored(clickKey, QString()).isValid(), !c.remembered.isEmpty() && !c.forgetsTheRememberedOne);
    // The list of imported videos keeps the name.
    EXPECT_EQ(stored(videoKey, QStringList()).toStringList(), (QStringList{"lesson", "other"}));
}

// lowered.mp4 and a.MP4 guard against loose matching: deleting "lower" must not take a file that
// merely starts with it, and deleting "a.b" must not touch "a". AlreadyGone shows that the records
// are removed even when both files are missing.
INSTANTIATE_TEST_SUITE_P(
    Lessons, LessonDeletion,
    ::testing::Values(DeletionCase{"WithSubtitles",
                                   {"lesson.MP4", "lesson.srt", "other.MP4"},
                                   "other",
                                   "lesson",
                                   {"文件删除成功: lesson.MP4", "文件删除成功: lesson.srt"},
                                   {"other.MP4"},
                                   false},
                      DeletionCase{"WithoutSubtitles",
                                   {"lesson.MP4"},
                                   "",
                                   "lesson",
                                   {"文件删除成功: lesson.MP4", "文件不存在: lesson.srt"},
                                   {},
                                   false},
                      // The lesson open now: its files go all the same, and it is no longer restored.
                      DeletionCase{"TheOpenLesson",
                                   {"lesson.MP4", "lesson.srt"},
                                   "lesson",
                                   "lesson",
                                   {"文件删除成功: lesson.MP4", "文件删除成功: lesson.srt"},
                                   {},
                                   true},
                      DeletionCase{"AnyLetterCase",
                                   {"lower.mp4", "lower.SRT", "lowered.mp4"},
                                   "lower",
                                   "lower",
                                   {"文件删除成功: lower.mp4", "文件删除成功: lower.SRT"},
                                   {"lowered.mp4"},
                                   true},
                      DeletionCase{"SeveralDots",
                                   {"a.MP4", "a.b.MP4", "a.b.srt"},
                                   "a",
                                   "a.b",
                                   {"文件删除成功: a.b.MP4", "文件删除成功: a.b.srt"},
                                   {"a.MP4"},
                                   false},
                      // A record whose files went already (deleted from a sheet that still lists it).
                      DeletionCase{"AlreadyGone",
                                   {"other.MP4"},
                                   "",
                                   "lesson",
                                   {"文件不存在: lesson.MP4", "文件不存在: lesson.srt"},
                                   {"other.MP4"},
                                   false}),
    [](const auto& info) { return std::string(info.param.name); });

struct DeleteFileCase {
    const char* name;
    bool present;
    bool removalFails;
    bool documentsFail;
    QString line;  // "@" stands for the documents folder
};

class FileDeletion : public Lessons, public ::testing::WithParamInterface<DeleteFileCase> {};

// Deleting a file never fails to its caller; every outcome is one console line.
TEST_P(FileDeletion, WritesOneLineAndNeverFails) {
    const DeleteFileCase& c = GetParam();
    if (c.present) fill({"lesson.MP4"});
    // Must be the same string that deleteFile() builds, since the fake compares paths literally.
    if (c.removalFails) files->failingRemovals.insert(documents + "/lesson.MP4");
    documentsFail = c.documentsFail;
    // finish() keeps an error in the outcome, so an exception that got out would fail the check
    // below instead of ending the test.
    auto outcome = testing_support::finish(LessonLibrary::deleteFile("lesson.MP4"));
    ASSERT_TRUE(outcome->done);
    EXPECT_FALSE(outcome->error);
    // The copy is needed because replace() changes the string in place and the case is const.
    EXPECT_EQ(console, QStringList{QString(c.line).replace("@", documents)});
    // The file may remain in one case only, when it was there and its removal failed.
    EXPECT_EQ(folder().contains("lesson.MP4"), c.present && c.removalFails);
}

INSTANTIATE_TEST_SUITE_P(Outcomes, FileDeletion,
                         ::testing::Values(DeleteFileCase{"Present", true, false, false, "文件删除成功: @/lesson.MP4"},
                                           DeleteFileCase{"Missing", false, false, false, "文件不存在: @/lesson.MP4"},
                                           DeleteFileCase{"RemovalFails", true, true, false,
                                                          "删除文件时出错: Permission denied: @/lesson.MP4"},
                                           DeleteFileCase{
                                               "NoDocumentsFolder", false, false, true,
                                               "删除文件时出错: PlatformException(no-documents, cannot be read)"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Lessons, LeftoversOfAKilledCopyGoAndTheLessonsStay) {
    fill({"Lesson 1.MP4", "Lesson 1.srt"});
    const QString leftover = documents + "/.tessa-import-Ab3xY9";
    write(leftover, "partial");
    QFile file(leftover);
    // The modification time can only be set on an open file. ReadWrite opens it without cutting
    // off its contents.
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(
        file.setFileTime(QDateTime(QDate(2001, 1, 1), QTime(12, 0), Qt::UTC), QFileDevice::FileModificationTime));
    // Closed before the clean-up, so that the test itself no longer holds the file open.
    file.close();
    await(LessonLibrary::removeLeftovers());
    EXPECT_EQ(folder(), (QStringList{"Lesson 1.MP4", "Lesson 1.srt"}));
    // Without a documents folder there is nothing to clean, and the call must end quietly instead
    // of passing the source's PlatformError on.
    documentsFail = true;
    EXPECT_NO_THROW(await(LessonLibrary::removeLeftovers()));
}

}  // namespace
