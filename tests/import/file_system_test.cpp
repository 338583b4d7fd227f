// The real file seams on temporary folders: copying (also onto itself, and when it fails, and
// of what is no regular file), listing, existence and removal, and the clean-up of what killed
// copies left behind.
#include <sys/file.h>
#include <sys/resource.h>
#include <tessa/engine/unawaited.h>
#include <unistd.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <csignal>

#include "import_fixture.h"

namespace import_test {
namespace {

using app::FileSystem;

class RealFiles : public ::testing::Test {
protected:
    QTemporaryDir dir;
    std::unique_ptr<FileSystem> fs = FileSystem::makeReal();

    QString path(const QString& name) const { return dir.filePath(name); }

    std::exception_ptr copy(const QString& source, const QString& target) {
        return testing_support::finish(fs->copy(source, target))->error;
    }
};

TEST_F(RealFiles, CopyReplacesTheTargetAndLeavesNoTemporary) {
    writeFile(path("a.MP4"), "new");
    QDir().mkpath(path("docs"));
    writeFile(path("docs/a.MP4"), "old and longer");
    EXPECT_FALSE(copy(path("a.MP4"), path("docs/a.MP4")));
    EXPECT_EQ(readFile(path("docs/a.MP4")), "new");
    EXPECT_EQ(readFile(path("a.MP4")), "new");
    EXPECT_EQ(QDir(path("docs")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{"a.MP4"});
}

struct SelfCase {
    const char* name;
    std::function<QString(const QString& dir)> otherName;  // makes and returns the picked path
};

class SelfImport : public RealFiles, public ::testing::WithParamInterface<SelfCase> {};

TEST_P(SelfImport, TheFileSurvives) {
    const QString target = path("docs/Lesson 1.MP4");
    QDir().mkpath(path("docs"));
    writeFile(target, "the only copy");
    const QString source = GetParam().otherName(dir.path());
    EXPECT_FALSE(copy(source, target));
    EXPECT_EQ(readFile(target), "the only copy");
    EXPECT_EQ(QDir(path("docs")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{"Lesson 1.MP4"});
}

INSTANTIATE_TEST_SUITE_P(
    Spellings, SelfImport,
    ::testing::Values(SelfCase{"SamePath", [](const QString& d) { return d + "/docs/Lesson 1.MP4"; }},
                      SelfCase{"DotAndDoubleSlash", [](const QString& d) { return d + "/docs/.//Lesson 1.MP4"; }},
                      SelfCase{"ThroughParent", [](const QString& d) { return d + "/docs/../docs/Lesson 1.MP4"; }},
                      SelfCase{"Symlink",
                               [](const QString& d) {
                                   QFile::link(d + "/docs/Lesson 1.MP4", d + "/link.MP4");
                                   return d + "/link.MP4";
                               }},
                      SelfCase{"SymlinkedFolder",
                               [](const QString& d) {
                                   QFile::link(d + "/docs", d + "/docs link");
                                   return d + "/docs link/Lesson 1.MP4";
                               }},
                      SelfCase{"HardLink",
                               [](const QString& d) {
                                   ::link(QFile::encodeName(d + "/docs/Lesson 1.MP4").constData(),
                                          QFile::encodeName(d + "/hard.MP4").constData());
                                   return d + "/hard.MP4";
                               }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RealFiles, AFailedCopyLeavesNoFileUnderEitherName) {
    // The source is gone.
    QDir().mkpath(path("docs"));
    std::exception_ptr error = copy(path("missing.MP4"), path("docs/missing.MP4"));
    ASSERT_TRUE(error);
    EXPECT_TRUE(tessa::describeError(error).contains("missing.MP4"));
    EXPECT_FALSE(QFile::exists(path("docs/missing.MP4")));

    // A folder that cannot be written (root may write anyway: then there is nothing to test).
    writeFile(path("a.MP4"), "bytes");
    QDir().mkpath(path("locked"));
    QFile::setPermissions(path("locked"), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    if (::geteuid() != 0) {
        EXPECT_TRUE(copy(path("a.MP4"), path("locked/a.MP4")));
        EXPECT_TRUE(QDir(path("locked")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());
    }
    QFile::setPermissions(path("locked"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    // A folder as the source.
    EXPECT_TRUE(copy(path("docs"), path("locked/docs.MP4")));
    EXPECT_FALSE(QFile::exists(path("locked/docs.MP4")));
}

TEST_F(RealFiles, AWriteThatFailsHalfWayKeepsTheOldTargetAndNoPartialFile) {
    // A file size limit makes the writes fail part way, as a full disk would.
    QByteArray big(4 * 1024 * 1024, 'x');
    writeFile(path("big.MP4"), big);
    QDir().mkpath(path("docs"));
    writeFile(path("docs/big.MP4"), "the old copy");
    rlimit before{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &before), 0);
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limited = before;
    limited.rlim_cur = 1024 * 1024;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
    std::exception_ptr error = copy(path("big.MP4"), path("docs/big.MP4"));
    ::setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, oldHandler);

    ASSERT_TRUE(error);
    EXPECT_TRUE(tessa::describeError(error).startsWith("FileSystemException: "));
    EXPECT_EQ(readFile(path("docs/big.MP4")), "the old copy");
    EXPECT_EQ(QDir(path("docs")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{"big.MP4"});
}

// What is no regular file is never read: a FIFO nobody writes to would hold the copy, and the
// process, for good; a device behind an innocent name would be copied until the disk is full.
struct SpecialCase {
    const char* name;
    QString fileName;
    std::function<void(const QString& path)> make;
};

class SpecialFiles : public RealFiles, public ::testing::WithParamInterface<SpecialCase> {};

TEST_P(SpecialFiles, AreToldAndRefusedWithoutBeingRead) {
    const SpecialCase& c = GetParam();
    const QString source = path(c.fileName);
    c.make(source);
    QDir().mkpath(path("docs"));

    bool special = false;
    auto check = [&](QString p) -> QCoro::Task<> { special = co_await fs->isSpecialFile(p); };
    ASSERT_FALSE(testing_support::finish(check(source))->error);
    EXPECT_TRUE(special);

    std::exception_ptr error = copy(source, path("docs/") + c.fileName);
    ASSERT_TRUE(error);
    EXPECT_TRUE(tessa::describeError(error).contains("not a regular file"))
        << tessa::describeError(error).toStdString();
    EXPECT_TRUE(QDir(path("docs")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, SpecialFiles,
    ::testing::Values(SpecialCase{"Fifo", "x.MP4", [](const QString& p) { makeFifo(p); }},
                      SpecialCase{"FifoSubtitles", "x.srt", [](const QString& p) { makeFifo(p); }},
                      SpecialCase{"DeviceBehindASymlink", "zero.MP4",
                                  [](const QString& p) { ASSERT_TRUE(QFile::link("/dev/zero", p)); }},
                      SpecialCase{"Folder", "folder.MP4", [](const QString& p) { ASSERT_TRUE(QDir().mkpath(p)); }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RealFiles, RegularAndMissingFilesAreNotSpecial) {
    writeFile(path("a.MP4"), "x");
    ASSERT_TRUE(QFile::link(path("a.MP4"), path("link.MP4")));
    for (const QString& p : {path("a.MP4"), path("link.MP4"), path("missing.MP4")}) {
        std::optional<bool> special;
        auto check = [&]() -> QCoro::Task<> { special = co_await fs->isSpecialFile(p); };
        testing_support::finish(check());
        EXPECT_EQ(special, false) << p.toStdString();
    }
}

// The temporary name does not grow with the file's: every name the folder takes can be imported.
TEST_F(RealFiles, NamesUpToTheLongestTheFolderTakesAreCopied) {
    QDir().mkpath(path("docs"));
    for (const int bytes : {242, 243, 250, 255}) {
        const QString name = QString(bytes - 4, QLatin1Char('x')) + QStringLiteral(".MP4");
        writeFile(path(name), "bytes");
        EXPECT_FALSE(copy(path(name), path("docs/") + name)) << bytes;
        EXPECT_EQ(readFile(path("docs/") + name), "bytes") << bytes;
    }
    // No temporary stayed behind.
    EXPECT_EQ(QDir(path("docs")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).size(), 4);
}

// At start, temporaries of copies that a killed player left go; what another player may be
// writing now (younger than this process, or held by its copy) stays, and so does everything
// that is not of the temporary naming.
TEST_F(RealFiles, LeftoversOfKilledCopiesGoAndNothingElse) {
    const QDateTime longAgo(QDate(2001, 1, 1), QTime(12, 0), Qt::UTC);
    struct Entry {
        QString name;
        bool old;
        bool gone;
    };
    const std::vector<Entry> entries{
        {".tessa-import-Ab3xY9", true, true},
        {".Lesson 1.MP4.part-Zq81Lm", true, true},  // the naming of earlier versions
        {".第一课.srt.part-000000", true, true},
        {".tessa-import-Fresh1", false, false},  // younger than this process
        {".x.MP4.part-Fresh2", false, false},
        {"Lesson 1.MP4", true, false},
        {".tessa-import-Ab3", true, false},  // not of the naming
        {".tessa-import-Ab3xY9x", true, false},
        {"tessa-import-Ab3xY9", true, false},
        {".part-Ab3xY9", true, false},
        {".tessa-import-Locked", true, false},  // a copy under way holds it
    };
    QDir().mkpath(path("docs"));
    for (const Entry& entry : entries) {
        const QString p = path("docs/") + entry.name;
        writeFile(p, "partial");
        if (!entry.old) continue;
        QFile file(p);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(longAgo, QFileDevice::FileModificationTime));
    }
    // A folder and a symlink of the naming are not temporaries.
    QDir().mkpath(path("docs/.tessa-import-Folder"));
    QFile::link(path("docs/Lesson 1.MP4"), path("docs/.tessa-import-Link01"));
    QFile locked(path("docs/.tessa-import-Locked"));
    ASSERT_TRUE(locked.open(QIODevice::ReadOnly));
    ASSERT_EQ(::flock(locked.handle(), LOCK_EX | LOCK_NB), 0);

    ASSERT_FALSE(testing_support::finish(fs->removeLeftovers(path("docs")))->error);
    for (const Entry& entry : entries)
        EXPECT_EQ(QFile::exists(path("docs/") + entry.name), !entry.gone) << entry.name.toStdString();
    EXPECT_TRUE(QFileInfo(path("docs/.tessa-import-Folder")).isDir());
    EXPECT_TRUE(QFileInfo(path("docs/.tessa-import-Link01")).isSymLink());

    // A missing folder is no failure: there is nothing to clean.
    EXPECT_FALSE(testing_support::finish(fs->removeLeftovers(path("nowhere")))->error);
}

TEST_F(RealFiles, ListingGivesEveryEntryOnceWithWhetherItIsAFile) {
    writeFile(path("a.MP4"), "");
    writeFile(path("a.srt"), "");
    writeFile(path(".hidden.MP4"), "");
    QDir().mkpath(path("folder.MP4"));
    QDir().mkpath(path("folder.MP4/inner.MP4"));
    auto entries = std::make_shared<std::vector<app::DirectoryEntry>>();
    auto list = [&]() -> QCoro::Task<> { *entries = co_await fs->list(dir.path()); };
    ASSERT_FALSE(testing_support::finish(list())->error);
    std::map<QString, bool> seen;
    for (const auto& entry : *entries) seen[entry.path] = entry.isFile;
    EXPECT_EQ(entries->size(), seen.size());
    EXPECT_EQ(
        seen,
        (std::map<QString, bool>{
            {path("a.MP4"), true}, {path("a.srt"), true}, {path(".hidden.MP4"), true}, {path("folder.MP4"), false}}));

    // A missing folder is an error, not an empty list.
    auto missing = [&]() -> QCoro::Task<> { co_await fs->list(path("nowhere")); };
    EXPECT_TRUE(testing_support::finish(missing())->error);
}

TEST_F(RealFiles, ExistsAndRemove) {
    writeFile(path("a.MP4"), "x");
    bool exists = false;
    auto check = [&](QString p) -> QCoro::Task<> { exists = co_await fs->exists(p); };
    testing_support::finish(check(path("a.MP4")));
    EXPECT_TRUE(exists);
    EXPECT_FALSE(testing_support::finish(fs->remove(path("a.MP4")))->error);
    testing_support::finish(check(path("a.MP4")));
    EXPECT_FALSE(exists);
    EXPECT_TRUE(testing_support::finish(fs->remove(path("a.MP4")))->error);
}

}  // namespace
}  // namespace import_test
