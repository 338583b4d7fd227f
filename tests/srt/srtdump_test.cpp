/*
 * Starts the program at SRTDUMP_PATH as a child process and checks its exit code, standard output
 * and standard error. Three tests go through srtdump(), which puts the given bytes into a
 * temporary file and passes its path as the single argument. The last starts the process itself,
 * since the helper would create the file whose absence it tests.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

namespace {

struct DumpResult {
    int exitCode;
    QByteArray out;
    QByteArray err;
};

DumpResult srtdump(const QByteArray& content) {
    QTemporaryDir dir;
    const QString path = dir.filePath("input.srt");
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
    file.close();
    QProcess process;
    process.start(QStringLiteral(SRTDUMP_PATH), {path});
    // Waiting comes before reading, so both streams are complete by then.
    EXPECT_TRUE(process.waitForFinished(20'000));
    return {process.exitCode(), process.readAllStandardOutput(), process.readAllStandardError()};
}

TEST(Srtdump, PrintsOneLinePerCueWithLineFeedsEscaped) {
    const DumpResult result =
        srtdump("1\n00:00:01,000 --> 00:00:04,000\nHello\n世界\n\n2\n00:01:05,400 --> 01:00:00,000\n\n");
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.out,
              "Subtitle {index: 1, startTime: 0:00:01.000000, endTime: 0:00:04.000000, text: Hello\\n世界}\n"
              "Subtitle {index: 2, startTime: 0:01:05.400000, endTime: 1:00:00.000000, text: }\n");
    EXPECT_TRUE(result.err.isEmpty());
}

TEST(Srtdump, EmptyFilePrintsNothing) {
    const DumpResult result = srtdump("");
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_TRUE(result.out.isEmpty());
}

TEST(Srtdump, FailurePrintsTheLineAndReasonOnStandardError) {
    const DumpResult result = srtdump("1\n00:00:01,000 --> 00:00:02,000\nA\n\n2\n00:00:03,000-->00:00:04,000\nB\n");
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_TRUE(result.out.isEmpty());
    EXPECT_TRUE(result.err.contains("line 6: time line without ' --> '")) << result.err.toStdString();
}

TEST(Srtdump, MissingFileFails) {
    QProcess process;
    process.start(QStringLiteral(SRTDUMP_PATH), {QStringLiteral("/nonexistent/x.srt")});
    ASSERT_TRUE(process.waitForFinished(20'000));
    EXPECT_EQ(process.exitCode(), 1);
    EXPECT_FALSE(process.readAllStandardError().isEmpty());
}

}  // namespace
