/*
 * Runs the coroutine `parseSrtFile` on real files in a temporary folder and checks the cues, the
 * failure messages and the thread on which the result arrives. `parseAndWait` starts `collect`,
 * which awaits the parse and stores either its cues or its exception, and then runs the event loop
 * until the flag set at the end of `collect` turns true. The tests look only at that stored
 * outcome. All of this needs the application object that `main` creates before the tests run.
 */
#include "subtitles/srt_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <exception>
#include <optional>

#include "subtitles/srt_parser.h"
#include "support/event_loop.h"

namespace app {
namespace {

// Waits for a parse in a nested event loop and keeps its outcome, the failure included.
struct ParseOutcome {
    // Once `collect` is done, either this or `error` is set. An empty file still sets it, to an
    // empty vector, so ask the optional and not the size whether the parse succeeded.
    std::optional<std::vector<Subtitle>> cues;
    std::exception_ptr error;
    bool deliveredOnUiThread = false;
};

// `path` is taken by value because the coroutine outlives the call that starts it. `outcome` and
// `done` are references and have to live until `done` is true.
QCoro::Task<> collect(QString path, ParseOutcome& outcome, bool& done) {
    try {
        outcome.cues = co_await parseSrtFile(std::move(path));
    } catch (...) {
        outcome.error = std::current_exception();
    }
    // Read after the await, so it tells which thread resumed the coroutine, on success and on
    // failure alike.
    outcome.deliveredOnUiThread = QThread::currentThread() == QCoreApplication::instance()->thread();
    // Set last: whoever sees it true finds the outcome complete.
    done = true;
}

ParseOutcome parseAndWait(const QString& path) {
    ParseOutcome outcome;
    bool done = false;
    collect(path, outcome, done);
    testing_support::runUntil([&] { return done; }, 20'000);
    EXPECT_TRUE(done);
    return outcome;
}

// An exception_ptr can only be read by throwing it again. `error` must not be null, which
// `std::rethrow_exception` does not allow.
std::string messageOf(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return e.what();
    }
}

class ParseSrtFileTest : public testing::Test {
protected:
    // The file is closed, and so flushed, when `file` goes out of scope on return; the parser then
    // finds all the bytes. EXPECT is used because ASSERT needs a function that returns void.
    QString write(const char* name, const QByteArray& bytes) {
        const QString path = _dir.filePath(QString::fromUtf8(name));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }
    // GoogleTest builds a new fixture for each test, so file names need to be unique only within
    // one test.
    QTemporaryDir _dir;
};

TEST_F(ParseSrtFileTest, DeliversTheCuesOnTheUiThread) {
    const QString path = write("Lesson 1.srt", "1\r\n00:00:01,000 --> 00:00:04,000\r\nHello\r\n\r\n");
    const ParseOutcome outcome = parseAndWait(path);
    // The message is evaluated only when the assertion fails, so a successful parse, whose `error`
    // is null, never reaches `messageOf`.
    ASSERT_TRUE(outcome.cues) << messageOf(outcome.error);
    ASSERT_EQ(outcome.cues->size(), 1u);
    // One string covers the index, both times and the text, and shows that the CRLF line ends
    // leave no carriage return in the text.
    EXPECT_EQ(outcome.cues->front().toString(),
              QStringLiteral("Subtitle {index: 1, startTime: 0:00:01.000000, endTime: 0:00:04.000000, text: Hello}"));
    EXPECT_TRUE(outcome.deliveredOnUiThread);
}

TEST_F(ParseSrtFileTest, FailsForMissingOrMalformedFiles) {
    const struct {
        QString path;
        const char* message;
    } cases[] = {
        {_dir.filePath("missing.srt"), "cannot read"},
        {write("gbk.srt", "1\n0:0:0,0 --> 0:0:0,0\n\xC4\xE3\xBA\xC3\n"), "line 3: not valid UTF-8"},
        {write("dots.srt", "1\n00:00:01.000 --> 00:00:02.000\n"), "line 2: time code without ','"},
    };
    for (const auto& c : cases) {
        const ParseOutcome outcome = parseAndWait(c.path);
        EXPECT_FALSE(outcome.cues) << c.path.toStdString();
        ASSERT_TRUE(outcome.error);
        EXPECT_NE(messageOf(outcome.error).find(c.message), std::string::npos) << messageOf(outcome.error);
        EXPECT_TRUE(outcome.deliveredOnUiThread);
    }
}

// Files over the limit are refused: one that says so by its size is never read.
TEST_F(ParseSrtFileTest, RefusesFilesOverTheLimit) {
    const QString sparse = _dir.filePath(QStringLiteral("huge.srt"));
    QFile file(sparse);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // One byte over the limit, the smallest size that must be refused. Resizing sets the size
    // without writing any content.
    ASSERT_TRUE(file.resize(kMaxSubtitleFileSize + 1));
    file.close();
    const ParseOutcome outcome = parseAndWait(sparse);
    EXPECT_FALSE(outcome.cues);
    ASSERT_TRUE(outcome.error);
    EXPECT_EQ(messageOf(outcome.error), "subtitle file too large (over 64 MiB): " + sparse.toStdString());
}

// Only regular files are read: a FIFO nobody writes to would hold the read for good, a device
// has no end, a folder no lines.
TEST_F(ParseSrtFileTest, RefusesWhatIsNoRegularFileWithoutReadingIt) {
    const QString fifo = _dir.filePath(QStringLiteral("x.srt"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString device = _dir.filePath(QStringLiteral("zero.srt"));
    // A link brings an endless device into the folder without the privileges that creating a
    // device node takes.
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), device));
    for (const QString& path : {fifo, device, _dir.path()}) {
        const ParseOutcome outcome = parseAndWait(path);
        EXPECT_FALSE(outcome.cues) << path.toStdString();
        ASSERT_TRUE(outcome.error);
        EXPECT_EQ(messageOf(outcome.error), "not a regular file: " + path.toStdString());
        // Thrown once more to check the type: `messageOf` sees only a `std::exception`, while
        // callers can tell refusals apart by `reason()`.
        try {
            std::rethrow_exception(outcome.error);
        } catch (const SubtitleFileRefused& refused) {
            EXPECT_EQ(refused.reason(), SubtitleFileRefused::Reason::notRegularFile);
        } catch (...) {
            ADD_FAILURE() << "not a SubtitleFileRefused";
        }
    }
}

TEST_F(ParseSrtFileTest, EmptyFileGivesNoCues) {
    const ParseOutcome outcome = parseAndWait(write("empty.srt", ""));
    ASSERT_TRUE(outcome.cues);
    EXPECT_TRUE(outcome.cues->empty());
}

TEST_F(ParseSrtFileTest, ParsesUnderWayAtOnceShareNothing) {
    const QString first = write("a.srt", "1\n0:0:1,0 --> 0:0:2,0\nA\n");
    const QString second = write("b.srt", "2\n0:0:3,0 --> 0:0:4,0\nB\n");
    ParseOutcome a, b;
    bool doneA = false, doneB = false;
    // Both parses are started before the event loop runs, so neither waits for the other's result.
    // The wait is for both flags, since each coroutine writes to locals of this test.
    collect(first, a, doneA);
    collect(second, b, doneB);
    testing_support::runUntil([&] { return doneA && doneB; }, 20'000);
    ASSERT_TRUE(a.cues && b.cues);
    EXPECT_EQ(a.cues->at(0).text, QStringLiteral("A"));
    EXPECT_EQ(b.cues->at(0).text, QStringLiteral("B"));
}

}  // namespace
}  // namespace app

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
