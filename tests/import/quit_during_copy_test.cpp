// Copies and the end of the application: once it starts to quit, a copy under way gives up and
// removes its temporary, and no copy starts any more, so no file lands that the import could
// no longer remember. Its own program: a quit cannot be taken back within a process.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include "platform/file_system.h"
#include "support/task_runner.h"

namespace {

using app::FileSystem;

QStringList entriesOf(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
}

TEST(QuitDuringCopy, ACopyUnderWayEndsWholeOrNotAtAllAndNoneStartsAfter) {
    QTemporaryDir dir;
    const std::unique_ptr<FileSystem> fs = FileSystem::makeReal();
    QDir().mkpath(dir.filePath("docs"));
    // Large enough to take a number of chunks; holes only, so it is made at once.
    const qint64 size = 256LL * 1024 * 1024;
    {
        QFile big(dir.filePath("big.MP4"));
        ASSERT_TRUE(big.open(QIODevice::WriteOnly));
        ASSERT_TRUE(big.resize(size));
    }
    QFile small(dir.filePath("small.MP4"));
    ASSERT_TRUE(small.open(QIODevice::WriteOnly));
    small.write("bytes");
    small.close();

    auto underWay = testing_support::start(fs->copy(dir.filePath("big.MP4"), dir.filePath("docs/big.MP4")));
    // The application quits as when its last window closes.
    QTimer::singleShot(0, QCoreApplication::instance(), &QCoreApplication::quit);
    QCoreApplication::exec();

    ASSERT_TRUE(testing_support::runUntil([&] { return underWay->done; }, 60'000));
    if (underWay->error) {
        EXPECT_TRUE(entriesOf(dir.filePath("docs")).isEmpty())
            << entriesOf(dir.filePath("docs")).join(", ").toStdString();
    } else {
        EXPECT_EQ(entriesOf(dir.filePath("docs")), QStringList{"big.MP4"});
        EXPECT_EQ(QFileInfo(dir.filePath("docs/big.MP4")).size(), size);
    }

    // After the quit, nothing is copied.
    auto after = testing_support::finish(fs->copy(dir.filePath("small.MP4"), dir.filePath("docs/small.MP4")));
    ASSERT_TRUE(after->done);
    ASSERT_TRUE(after->error);
    EXPECT_FALSE(QFile::exists(dir.filePath("docs/small.MP4")));
    EXPECT_FALSE(entriesOf(dir.filePath("docs")).contains("small.MP4"));
    for (const QString& name : entriesOf(dir.filePath("docs")))
        EXPECT_FALSE(name.startsWith('.')) << name.toStdString();
}

}  // namespace
