// The real file seams on temporary folders: copying (also onto itself, and when it fails),
// listing, existence and removal.
#include <sys/resource.h>
#include <tessa/engine/unawaited.h>
#include <unistd.h>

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
