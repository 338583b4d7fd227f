// The speech activity plug-in through its channel, with App's client and the real detection: the
// cache, progress, failures, cancelling, and the plug-in's end while it works.
#include "speech_activity_plugin.h"

#include <gtest/gtest.h>
#include <tessa/engine/errors.h>
#include <tessa/engine/plugin_registry.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <memory>
#include <optional>

#include "platform/speech_activity.h"
#include "speech_activity_cache.h"
#include "speech_media.h"
#include "support/event_loop.h"
#include "support/task_runner.h"

namespace {

using app::SpeechActivity;
using testing_support::runUntil;
using testing_support::SpeechMedia;

// Made on first use and kept until the program ends, so the tests that ask for it share one set of
// generated files. Tests that alter a video work on a copy.
SpeechMedia& media() {
    static SpeechMedia made;
    return made;
}

// The phrases in an MP4 with a picture, made once per program.
const QString& lessonVideo() {
    // The initialiser runs on the first call, and later calls return the same path. With -shortest
    // the output ends with the shorter of picture and sound.
    static const QString path =
        media().make(QStringLiteral("lesson.mp4"), {"-c:a", "aac", "-b:a", "128k", "-shortest"}, true);
    return path;
}

// An analysis started through App's client, and how it ended.
struct Pending {
    // Set last, after either the analysis or the error is stored, so a test that polls this flag
    // can read the outcome as soon as it turns true.
    bool done = false;
    std::optional<SpeechActivity::Analysis> analysis;
    QString error;  // the PlatformError's code
};

// Returns at once with the shared outcome, which fills in while the event loop runs. The coroutine
// holds its own reference, so a test may drop its pointer before the analysis ends.
std::shared_ptr<Pending> startAnalysis(const QString& path) {
    auto pending = std::make_shared<Pending>();
    // Path and outcome are passed as parameters, not captured: a coroutine keeps its parameters in
    // its own frame, while captures would vanish with this temporary lambda at the first
    // suspension.
    testing_support::start([](QString path, std::shared_ptr<Pending> pending) -> QCoro::Task<> {
        try {
            pending->analysis = co_await SpeechActivity::analysis(path);
        } catch (const tessa::PlatformError& error) {
            pending->error = error.code();
        }
        pending->done = true;
    }(path, pending));
    return pending;
}

// Runs the event loop until the outcome is in, for up to 60 seconds. On a timeout the test is
// marked failed and the returned copy holds neither analysis nor error, so callers still check the
// analysis before using it.
Pending analyse(const QString& path) {
    const auto pending = startAnalysis(path);
    EXPECT_TRUE(runUntil([&] { return pending->done; }, 60000));
    return *pending;
}

// Reads the environment at each call, so within a test it follows the value that SetUp put there.
QString cacheFolder() {
    return QString::fromLocal8Bit(qgetenv("XDG_CACHE_HOME")) + QStringLiteral("/TessaPlayer/speech-activity");
}

class SpeechActivityChannel : public ::testing::Test {
protected:
    // The environment is changed before the plug-in is registered, so the plug-in cannot see the
    // former cache folder, whether it looks at registration or at each analysis.
    void SetUp() override {
        // A cache of this test's own, whichever tests share the program.
        savedCacheHome = qgetenv("XDG_CACHE_HOME");
        qputenv("XDG_CACHE_HOME", QFile::encodeName(folder.filePath(QStringLiteral("cache"))));
        registrar = std::make_unique<tessa::PluginRegistrar>(host::SpeechActivityPlugin::kClassName, nullptr);
        host::SpeechActivityPlugin::registerWithRegistrar(registrar.get());
        SpeechActivity::listenProgress(
            &listener, [this](const QString& path, double fraction) { progress.emplace_back(path, fraction); });
    }
    void TearDown() override {
        // The order matters: ending the plug-in comes first, then the wait for its workers, and
        // only then is the environment restored. Restored earlier, it could send a late worker's
        // entry to the cache folder outside this test.
        registrar.reset();
        // No worker outlives its analysis for long, whatever the test left running.
        EXPECT_TRUE(runUntil([] { return host::SpeechActivityPlugin::runningWorkers() == 0; }, 20000));
        qputenv("XDG_CACHE_HOME", savedCacheHome);
    }

    // The lesson, copied into this test's own folder.
    QString lessonCopy(const QString& name = QStringLiteral("lesson.mp4")) {
        // QFile::copy refuses to overwrite, hence the removal first. An empty result means that
        // the copy failed, which includes a lesson that could not be made, so callers assert on
        // it.
        const QString copy = folder.filePath(name);
        QFile::remove(copy);
        return QFile::copy(lessonVideo(), copy) ? copy : QString();
    }

    // Waits for a few progress reports of `path`: its analysis is under way.
    bool underWay(const QString& path) {
        // False if two reports for this path have not come within 20 seconds. Counting by path
        // keeps reports of another analysis in the same test from being mistaken for this one.
        return runUntil(
            [&] {
                return std::count_if(progress.begin(), progress.end(), [&](auto& p) { return p.first == path; }) >= 2;
            },
            20000);
    }

    // Owns the plug-in's registration: resetting it ends the plug-in, which one test does in
    // mid-analysis. TearDown's second reset of the empty pointer does nothing.
    std::unique_ptr<tessa::PluginRegistrar> registrar;
    QObject listener;
    // Reports in the order they arrived, for whichever path they name.
    std::vector<std::pair<QString, double>> progress;
    // Deleted with the fixture, after TearDown has waited for the workers. It holds both the
    // copied videos and the cache.
    QTemporaryDir folder;
    QByteArray savedCacheHome;
};

// The cache ---------------------------------------------------------------------------------------

TEST_F(SpeechActivityChannel, TheSecondAnalysisComesFromTheCacheWithTheSameBytes) {
    const QString path = lessonCopy();
    ASSERT_FALSE(path.isEmpty()) << "espeak-ng or ffmpeg made no video";
    const Pending first = analyse(path);
    ASSERT_TRUE(first.analysis) << first.error.toStdString();
    EXPECT_FALSE(first.analysis->fromCache);
    // The activity has one byte per frame and 100 frames per second, so 15 seconds of sound give
    // 1500 bytes, and 1498 to 1502 would pass.
    EXPECT_NEAR(first.analysis->activity.size(), SpeechMedia::kLength * 100, 2);
    // Speech frames hold 1, so this asks for more than five seconds of speech in all.
    EXPECT_GT(first.analysis->activity.count('\1'), 500) << "the phrases are found";
    EXPECT_EQ(QDir(cacheFolder()).entryList(QDir::Files).size(), 1);

    const Pending second = analyse(path);
    ASSERT_TRUE(second.analysis) << second.error.toStdString();
    EXPECT_TRUE(second.analysis->fromCache);
    EXPECT_EQ(second.analysis->activity, first.analysis->activity);
    // The same file by a path through .. is the same video.
    const QString roundabout =
        folder.path() + QStringLiteral("/../") + QFileInfo(folder.path()).fileName() + QStringLiteral("/lesson.mp4");
    // For a folder /tmp/abc the path reads /tmp/abc/../abc/lesson.mp4. It finds the entry only if
    // both spellings lead to the same cache key.
    const Pending third = analyse(roundabout);
    ASSERT_TRUE(third.analysis);
    EXPECT_TRUE(third.analysis->fromCache);
}

// An entry that claims more of the video than there is (whoever wrote it) is not believed: the
// video is analysed again and its entry replaced.
TEST_F(SpeechActivityChannel, AnEntryLongerThanTheVideoIsRedone) {
    const QString path = lessonCopy();
    ASSERT_FALSE(path.isEmpty());
    const Pending first = analyse(path);
    ASSERT_TRUE(first.analysis) << first.error.toStdString();
    // A second cache object on the plug-in's own folder lets the test plant an entry. Path and
    // stamp are the real ones, so the length alone is wrong: 3,600,000 frames where the video has
    // about 1500.
    const host::speech_activity::ActivityCache cache(cacheFolder());
    const std::optional<host::speech_activity::FileStamp> stamp = host::speech_activity::stampOf(path);
    ASSERT_TRUE(stamp);
    // Ten hours of speech for a fifteen-second video.
    ASSERT_TRUE(cache.write(path, *stamp, QByteArray(10 * 3600 * 100, '\1')));

    const Pending again = analyse(path);
    ASSERT_TRUE(again.analysis) << again.error.toStdString();
    EXPECT_FALSE(again.analysis->fromCache);
    EXPECT_EQ(again.analysis->activity, first.analysis->activity);
    // Shows that the planted entry was overwritten: had it stayed, it would be refused again and
    // this analysis would not come from the cache.
    const Pending third = analyse(path);
    ASSERT_TRUE(third.analysis);
    EXPECT_TRUE(third.analysis->fromCache);
}

// A plain function pointer, so the lambdas given for it capture nothing. A failed ASSERT inside
// one leaves only the lambda; the test body goes on with the failure recorded.
struct Change {
    const char* name;
    // Changes the video at `path`; `other` is another video to take from.
    void (*apply)(const QString& path, const QString& other);
};

class ChangedFile : public SpeechActivityChannel, public ::testing::WithParamInterface<Change> {};

TEST_P(ChangedFile, IsAnalysedAgainAndCachedAnew) {
    const QString path = lessonCopy();
    ASSERT_FALSE(path.isEmpty());
    const Pending before = analyse(path);
    ASSERT_TRUE(before.analysis) << before.error.toStdString();
    // The other video is made for each change, though only the replacement uses it. It lasts nine
    // seconds, and its Matroska content ends up under the .mp4 name.
    GetParam().apply(path, media().make(QStringLiteral("other.mkv"), {"-t", "9", "-c:a", "libopus"}));

    const Pending after = analyse(path);
    ASSERT_TRUE(after.analysis) << after.error.toStdString();
    EXPECT_FALSE(after.analysis->fromCache);
    // The first run after the change must miss the cache and this one must hit, which shows that
    // the entry now carries the new stamp.
    const Pending again = analyse(path);
    ASSERT_TRUE(again.analysis);
    EXPECT_TRUE(again.analysis->fromCache);
    EXPECT_EQ(again.analysis->activity, after.analysis->activity);
    // The count stays at one because the new result takes the place of the old entry for the same
    // path, rather than being added beside it.
    EXPECT_EQ(QDir(cacheFolder()).entryList(QDir::Files).size(), 1) << "one entry per video";
}

INSTANTIATE_TEST_SUITE_P(
    Changes, ChangedFile,
    ::testing::Values(Change{"touched",
                             [](const QString& path, const QString&) {
                                 QFile file(path);
                                 ASSERT_TRUE(file.open(QIODevice::ReadWrite));
                                 // An hour back, not forward: a time that differs in either
                                 // direction must count as a change, and this one cannot coincide
                                 // with that of the fresh copy.
                                 ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTime().addSecs(-3600),
                                                              QFileDevice::FileModificationTime));
                             }},
                      Change{"grownWithItsTimeKept",
                             [](const QString& path, const QString&) {
                                 QFile file(path);
                                 ASSERT_TRUE(file.open(QIODevice::Append));
                                 // Read before the write, which would move it. The file then grows
                                 // by 16 bytes and only its size tells the two states apart.
                                 const QDateTime time = file.fileTime(QFileDevice::FileModificationTime);
                                 file.write(QByteArray(16, '\0'));
                                 // Without the flush the buffered bytes would reach the file on
                                 // closing, after the time was put back, and would move it again.
                                 file.flush();
                                 ASSERT_TRUE(file.setFileTime(time, QFileDevice::FileModificationTime));
                             }},
                      Change{"replacedByAnotherVideo",
                             [](const QString& path, const QString& other) {
                                 // QFile::copy does not replace an existing file, so the old one
                                 // has to go first.
                                 ASSERT_TRUE(QFile::remove(path));
                                 ASSERT_TRUE(QFile::copy(other, path));
                             }}),
    [](const auto& info) { return std::string(info.param.name); });

// Failures --------------------------------------------------------------------------------------

struct Failing {
    const char* name;
    // A function rather than a string, so that the media files are made when the test runs and not
    // while the parameters are being registered.
    QString (*path)();
    const char* code;
};

class FailingFile : public SpeechActivityChannel, public ::testing::WithParamInterface<Failing> {};

TEST_P(FailingFile, FailsWithItsReason) {
    const Pending reply = analyse(GetParam().path());
    EXPECT_FALSE(reply.analysis.has_value());
    EXPECT_EQ(reply.error, QLatin1String(GetParam().code));
    // Passes both when the folder was never made and when it exists but is empty.
    EXPECT_FALSE(QDir(cacheFolder()).exists() && !QDir(cacheFolder()).isEmpty()) << "nothing is cached";
}

INSTANTIATE_TEST_SUITE_P(
    Files, FailingFile,
    ::testing::Values(Failing{"missing", [] { return media().folder() + QStringLiteral("/gone.mp4"); }, "unreadable"},
                      Failing{"textNamedMp4",
                              [] { return media().write(QStringLiteral("a.mp4"), "Notes for lesson one.\n"); },
                              "unreadable"},
                      Failing{"noPath", [] { return QString(); }, "unreadable"},
                      Failing{"videoWithoutSound", [] { return media().silentVideo(); }, "noAudio"}),
    [](const auto& info) { return std::string(info.param.name); });

// Progress and cancelling ---------------------------------------------------------------------------

TEST_F(SpeechActivityChannel, ReportsProgressWhileItRunsAndCancelStopsIt) {
    const QString path = media().endlessSilence();
    ASSERT_FALSE(path.isEmpty());
    const auto running = startAnalysis(path);
    ASSERT_TRUE(underWay(path));
    // Reports stay strictly between 0 and 1 and never go back, though two in a row may be equal.
    for (std::size_t i = 0; i < progress.size(); ++i) {
        EXPECT_EQ(progress[i].first, path);
        EXPECT_GT(progress[i].second, 0.0);
        EXPECT_LT(progress[i].second, 1.0);
        if (i > 0) {
            EXPECT_GE(progress[i].second, progress[i - 1].second);
        }
    }
    // The analysis must still be running here, otherwise the cancel below would have nothing to
    // stop.
    EXPECT_FALSE(running->done);

    testing_support::await(SpeechActivity::cancel());
    // The cancel call and the analysis are answered separately, so the analysis may still be
    // pending when the await returns.
    ASSERT_TRUE(runUntil([&] { return running->done; }));
    EXPECT_EQ(running->error, QLatin1String("cancelled"));
    // The worker stopped rather than going on to the end in the background, where it would have
    // recorded what it found.
    EXPECT_TRUE(runUntil([] { return host::SpeechActivityPlugin::runningWorkers() == 0; }, 20000));
    EXPECT_FALSE(QDir(cacheFolder()).exists() && !QDir(cacheFolder()).isEmpty()) << "nothing is cached";
}

TEST_F(SpeechActivityChannel, ASecondAnalyseCancelsTheFirstAndRuns) {
    const QString endless = media().endlessSilence();
    const QString lesson = lessonCopy();
    ASSERT_FALSE(lesson.isEmpty());
    const auto first = startAnalysis(endless);
    ASSERT_TRUE(underWay(endless));

    // No cancel is sent: starting the second analysis is what ends the first. The wait below
    // accepts the two outcomes in either order.
    const auto second = startAnalysis(lesson);
    ASSERT_TRUE(runUntil([&] { return first->done && second->done; }, 60000));
    EXPECT_EQ(first->error, QLatin1String("cancelled"));
    ASSERT_TRUE(second->analysis) << second->error.toStdString();
    EXPECT_GT(second->analysis->activity.count('\1'), 500);
    EXPECT_TRUE(runUntil([] { return host::SpeechActivityPlugin::runningWorkers() == 0; }, 20000));
    EXPECT_EQ(QDir(cacheFolder()).entryList(QDir::Files).size(), 1) << "only the lesson's activity is cached";
}

// Guards against a cancel that is remembered and then stops the next analysis, which here has to
// finish normally.
TEST_F(SpeechActivityChannel, CancelWithNothingRunningChangesNothing) {
    testing_support::await(SpeechActivity::cancel());
    const QString path = lessonCopy();
    ASSERT_FALSE(path.isEmpty());
    const Pending reply = analyse(path);
    EXPECT_TRUE(reply.analysis.has_value()) << reply.error.toStdString();
}

// The plug-in ends (the window closes) while it analyses: its analysis fails as cancelled, the
// worker stops, and nothing it leaves behind touches the plug-in.
TEST_F(SpeechActivityChannel, EndingWhileAnalysingCancelsAndLeavesNothingRunning) {
    const QString path = media().endlessSilence();
    const auto running = startAnalysis(path);
    ASSERT_TRUE(underWay(path));
    // Ends the plug-in while its worker is busy. The worker count is a static function, so it can
    // still be asked afterwards.
    registrar.reset();
    ASSERT_TRUE(runUntil([&] { return running->done; }));
    EXPECT_EQ(running->error, QLatin1String("cancelled"));
    EXPECT_TRUE(runUntil([] { return host::SpeechActivityPlugin::runningWorkers() == 0; }, 20000));
    EXPECT_FALSE(QDir(cacheFolder()).exists() && !QDir(cacheFolder()).isEmpty()) << "nothing is cached";

    // Without the plug-in, the client is told nobody answers.
    bool missing = false;
    try {
        testing_support::await(SpeechActivity::analyse(path));
    } catch (const tessa::MissingPluginError&) {
        missing = true;
    }
    EXPECT_TRUE(missing);
}

TEST_F(SpeechActivityChannel, ProgressIsNoLongerHeardOnceStopped) {
    // The listener object is the key under which SetUp subscribed, so this ends that subscription
    // and leaves the analysis itself unaffected.
    SpeechActivity::stopListening(&listener);
    const QString path = media().endlessSilence();
    const auto running = startAnalysis(path);
    // Another listener hears it; the stopped one does not.
    QObject other;
    bool heard = false;
    SpeechActivity::listenProgress(&other, [&](const QString&, double) { heard = true; });
    ASSERT_TRUE(runUntil([&] { return heard; }, 20000));
    // Delivers whatever is still queued, so that a report on its way to the stopped listener would
    // show up before the check. The analysis is left running, and TearDown ends it.
    testing_support::drainEvents();
    EXPECT_TRUE(progress.empty());
}

}  // namespace
