// The real libmpv plug-in, in-process, on small videos that ffmpeg makes at test time;
// through App's client and through the controller.
#include "video_engine_plugin.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <tessa/channels/video_engine.h>
#include <tessa/engine/plugin_registry.h>
#include <tessa/engine/texture.h>
#include <toolkit/texture_view.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QScreen>
#include <QTemporaryDir>
#include <QThreadPool>
#include <clocale>

#include "platform/clock.h"
#include "platform/video_engine.h"
#include "player/video_player_utils.h"
#include "support/event_loop.h"
#include "support/task_runner.h"
#include "test_videos.h"
#include "widget/video_player_page.h"

using app::VideoEngine;
using app::VideoPlayerState;
using app::VideoPlayerUtils;
using namespace std::chrono_literals;
using testing_support::finish;
using testing_support::runUntil;

namespace {

// Tolerance for durations and seek positions: 1,000,000 / 25 = 40,000. It holds because makeVideo
// defaults to 25 fps and no recipe here asks for another rate.
constexpr qint64 kFrame = 40'000;  // one frame at 25 fps, in microseconds

// The test videos, each made by ffmpeg the first time a test of this process asks for it.
class Media {
public:
    // The file name appears twice and both must agree: made() looks for the first, makeVideo
    // writes the second. If they differed, the lookup would miss and ffmpeg would run on every
    // call.
    QString wideWithAudio() { return made("wide.MP4", {"wide.MP4", 320, 180, 2, true}); }      // 16:9, 2 s
    QString squareSilent() { return made("square.MP4", {"square.MP4", 240, 240, 1, false}); }  // 1:1, 1 s
    QString portraitSilent() { return made("portrait.MP4", {"portrait.MP4", 180, 320, 1, false}); }
    QString fourThreeLong() { return made("fourthree.MP4", {"fourthree.MP4", 240, 180, 3, true}); }  // 4:3, 3 s
    // Nothing creates this file, so opening it exercises a path that does not exist.
    QString missing() { return _dir.path() + "/missing.MP4"; }
    QString empty() { return testing_support::writeFile(_dir.path() + "/empty.MP4", {}); }
    QString textNamedMp4() {
        return testing_support::writeFile(_dir.path() + "/text.MP4", "1\n00:00:01,000 --> 00:00:02,000\nhello\n");
    }
    // Keeps the first half of a good video, for example 500 of 1001 bytes. ffmpeg writes the MP4
    // index at the end of the file unless told otherwise, so this half has picture data but no
    // index to read it by.
    QString truncated() {
        QFile whole(squareSilent());
        whole.open(QIODevice::ReadOnly);
        const QByteArray bytes = whole.readAll();
        return testing_support::writeFile(_dir.path() + "/truncated.MP4", bytes.left(bytes.size() / 2));
    }
    // A well-formed MP4 that holds sound and no picture. The refusal test expects the engine to
    // reject it, so being readable media is not enough to count as a video.
    QString audioOnly() {
        const QString path = _dir.path() + "/audio.MP4";
        if (QFile::exists(path)) return path;
        QProcess ffmpeg;
        ffmpeg.start("ffmpeg",
                     {"-v", "error", "-y", "-f", "lavfi", "-i", "sine=duration=1", "-c:a", "aac", "-f", "mp4", path});
        ffmpeg.waitForFinished(30000);
        return path;
    }
    const QString dir() const { return _dir.path(); }

private:
    // Uses the file on disk as the cache: the first call runs ffmpeg, later ones find the file and
    // return at once. The result is an empty text when makeVideo fails, which callers can test
    // for.
    QString made(const QString& name, const testing_support::VideoRecipe& recipe) {
        const QString path = _dir.path() + QLatin1Char('/') + name;
        if (QFile::exists(path)) return path;
        return testing_support::makeVideo(_dir.path(), recipe);
    }
    // QTemporaryDir deletes its directory when destroyed, so the paths handed out are good only
    // while the Media object lives.
    QTemporaryDir _dir;
};

// These are pointers filled in SetUp because the objects need a running QApplication, or must be
// gone before it ends. Static objects would be built before main.
Media* gMedia = nullptr;
QWidget* gView = nullptr;  // the engine view the registrar hands the plug-in; never shown unless a test does
tessa::PluginRegistrar* gRegistrar = nullptr;
// Borrowed from gRegistrar, which owns the plug-in as a child object. Do not delete it, and do not
// use it after the registrar is gone.
host::VideoEnginePlugin* gPlugin = nullptr;

// Builds one plug-in for the whole process, before the first test, and takes it down after the
// last. Instances left by one test would therefore show in the next one's live count, which is why
// tests end by checking for zero.
class VideoEngineEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        // On Unix a QApplication takes the locale from the environment when it is built, and that
        // may bring a decimal comma. One must already exist here, as a QWidget is made below, so
        // this setting comes after it and stays in force.
        std::setlocale(LC_NUMERIC, "C");  // libmpv needs the C number format
        // Set before the registrar and the plug-in exist, so that it is already in the environment
        // while they are constructed.
        qputenv("TESSA_AUDIO_NULL", "1");
        gMedia = new Media();
        gView = new QWidget();
        gRegistrar = new tessa::PluginRegistrar(QStringLiteral("VideoEnginePlugin"), gView);
        host::VideoEnginePlugin::registerWithRegistrar(gRegistrar);
        // Registration hands back nothing here, so the plug-in is looked up among the registrar's
        // children.
        gPlugin = gRegistrar->findChild<host::VideoEnginePlugin*>();
    }
    void TearDown() override {
        // The order matters. The controller lets go of its video while the plug-in can still
        // answer, then the registrar goes, then the view it was given, and last the directory with
        // the files the cores had open.
        VideoPlayerUtils::dispose();
        delete gRegistrar;  // destroys the plug-in and every core left
        delete gView;
        delete gMedia;
    }
};

// The call runs during static initialisation, so the environment is registered before main starts
// the tests. GoogleTest owns the object and deletes it; the pointer is only there to give the call
// a place to stand.
const auto* const gEnvironment = ::testing::AddGlobalTestEnvironment(new VideoEngineEnvironment);

// Opens a file and waits for initialisation. It uses EXPECT because GoogleTest's fatal assertions
// cannot stand in a function that returns a value, so after a failure the caller still gets the
// engine and must still release it.
std::shared_ptr<VideoEngine> openEngine(const QString& path) {
    auto engine = VideoEngine::file(path);
    const auto outcome = finish(engine->initialize());
    EXPECT_TRUE(outcome->done);
    EXPECT_FALSE(outcome->error) << path.toStdString();
    return engine;
}

// Waits for the dispose to finish instead of just sending it, so that a following count of live
// instances does not race with it.
void release(const std::shared_ptr<VideoEngine>& engine) {
    finish(engine->dispose());
}

// Polls for up to two seconds, since an instance may disappear a little after its dispose is
// answered. The EXPECT then repeats the check so that a failure prints how many were left.
void expectNoLiveInstances() {
    runUntil([] { return gPlugin->liveInstances() == 0; }, 2000);
    EXPECT_EQ(gPlugin->liveInstances(), 0);
}

// Opening -------------------------------------------------------------------------------

struct OpenCase {
    // Becomes the end of the test's name, so it must be unique in the suite and hold only letters,
    // digits or underscores.
    const char* name;
    // A pointer to a member function, not a path: the parameters are built before SetUp has made
    // gMedia, so the file can be asked for only once the test runs.
    QString (Media::*file)();
    // In microseconds, like the count of the engine's duration.
    qint64 duration;
    QSize size;
};

class OpensAVideo : public ::testing::TestWithParam<OpenCase> {};

TEST_P(OpensAVideo, DurationAndAspectRatio) {
    // The first use of a file runs ffmpeg here, inside the test.
    const QString path = (gMedia->*GetParam().file)();
    ASSERT_FALSE(path.isEmpty()) << "ffmpeg made no video";
    auto engine = openEngine(path);
    const auto& value = engine->value();
    EXPECT_TRUE(value.isInitialized);
    EXPECT_FALSE(value.isPlaying);
    EXPECT_EQ(value.position, 0us);
    // Encoding may round the length to whole frames, so a 2 s video passes with anything from
    // 1,960,000 to 2,040,000.
    EXPECT_NEAR(double(value.duration.count()), double(GetParam().duration), double(kFrame));
    EXPECT_EQ(value.size, GetParam().size);
    // The cast keeps this from being an integer division: 320 / 180 would give 1 instead of 1.78.
    EXPECT_DOUBLE_EQ(value.aspectRatio(), double(GetParam().size.width()) / GetParam().size.height());
    EXPECT_NE(engine->textureId(), 0);
    release(engine);
    expectNoLiveInstances();
}

INSTANTIATE_TEST_SUITE_P(Files, OpensAVideo,
                         ::testing::Values(OpenCase{"wideWithAudio", &Media::wideWithAudio, 2'000'000, {320, 180}},
                                           OpenCase{"squareSilent", &Media::squareSilent, 1'000'000, {240, 240}},
                                           OpenCase{"portraitSilent", &Media::portraitSilent, 1'000'000, {180, 320}},
                                           OpenCase{"fourThreeLong", &Media::fourThreeLong, 3'000'000, {240, 180}}),
                         [](const auto& info) { return std::string(info.param.name); });

struct BrokenCase {
    const char* name;
    QString (Media::*file)();
};

class RefusesANonVideo : public ::testing::TestWithParam<BrokenCase> {};

// Tries each file twice: first through the client, where the failure must reach the caller as an
// exception, then through the controller, which must turn it into a single false report and return
// to its stopped state.
TEST_P(RefusesANonVideo, InitialiseFailsAndTheControllerReportsFalse) {
    const QString path = (gMedia->*GetParam().file)();
    auto engine = VideoEngine::file(path);
    const auto outcome = finish(engine->initialize());
    ASSERT_TRUE(outcome->done);
    EXPECT_TRUE(outcome->error);
    EXPECT_FALSE(engine->value().isInitialized);
    // After a failed open the ratio is a usable 1.0, not zero or a division by a zero height.
    EXPECT_DOUBLE_EQ(engine->value().aspectRatio(), 1.0);
    // An engine whose open failed is disposed like any other; the count at the end of the test
    // covers it too.
    release(engine);

    // Only the address matters: it identifies the subscriber. The callback refers to locals of
    // this test, so the dispose further down, which empties the subscriber pools, has to come
    // before they go out of scope.
    int key = 0;
    std::vector<std::pair<bool, bool>> opens;  // flag, got a video view
    VideoPlayerUtils::initializedListener(&key, [&](bool flag, std::unique_ptr<QWidget> view) {
        // The callback owns the view and destroys it on return, so only the answer to the question
        // is kept. The cast gives null for any other kind of widget.
        opens.emplace_back(flag, qobject_cast<toolkit::TextureView*>(view.get()) != nullptr);
    });
    finish(VideoPlayerUtils::playVideo(path));
    // Exactly one report: a failed open must neither stay silent nor report twice.
    EXPECT_EQ(opens, (std::vector<std::pair<bool, bool>>{{false, false}}));
    EXPECT_EQ(VideoPlayerUtils::state(), VideoPlayerState::stopped);
    EXPECT_TRUE(VideoPlayerUtils::url().isEmpty());
    VideoPlayerUtils::dispose();
    expectNoLiveInstances();
}

INSTANTIATE_TEST_SUITE_P(Files, RefusesANonVideo,
                         ::testing::Values(BrokenCase{"missing", &Media::missing}, BrokenCase{"empty", &Media::empty},
                                           BrokenCase{"textNamedMp4", &Media::textNamedMp4},
                                           BrokenCase{"truncated", &Media::truncated},
                                           BrokenCase{"audioOnly", &Media::audioOnly}),
                         [](const auto& info) { return std::string(info.param.name); });

// Reads the process's thread count from Linux's /proc. A line such as "Threads:", a tab and "12"
// loses its first 8 characters, then the tab, and gives 12. The answer is -1 when there is no such
// line.
int threadCount() {
    QFile status(QStringLiteral("/proc/self/status"));
    status.open(QIODevice::ReadOnly);
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("Threads:")) return line.mid(8).trimmed().toInt();
    return -1;
}

bool engineLibraryLoaded() {
    const QByteArray path =
        QDir(QCoreApplication::applicationDirPath()).filePath(host::kVideoEngineLibrary).toLocal8Bit();
    // RTLD_NOLOAD asks for a handle only if the library is already in the process, so the question
    // does not itself load it. A handle that is returned counts as one more reference, which the
    // dlclose below gives back.
    void* handle = dlopen(path.constData(), RTLD_NOW | RTLD_NOLOAD);
    if (handle) dlclose(handle);
    return handle != nullptr;
}

TEST(EngineLibrary, LoadsInTheBackgroundOnceTheWindowIsShown) {
    // A loaded library stays visible to every later test, so this one can prove something only if
    // it runs before the first open.
    if (engineLibraryLoaded()) GTEST_SKIP() << "an earlier test of this process opened a video";
    // Lets anything already queued run, so that a load triggered too early would be caught by the
    // next check.
    QCoreApplication::processEvents();
    EXPECT_FALSE(engineLibraryLoaded()) << "loaded before the window was shown";
    gView->show();
    // No video has been opened at this point, so it is showing the view that brings the library
    // in.
    EXPECT_TRUE(runUntil(engineLibraryLoaded, 10000));
    // The first open then starts from the loaded engine.
    auto engine = openEngine(gMedia->squareSilent());
    EXPECT_TRUE(engine->value().isInitialized);
    release(engine);
    // Restores the hidden view that the other tests start from.
    gView->hide();
    expectNoLiveInstances();
}

// Repeats failures in a row so that a leak too small to notice once adds up. With i % 4 each of
// the four files is opened 25 times, and every open ends before the next begins.
TEST(BadInput, AHundredFailedOpensLeaveNoCoreBehind) {
    const QString files[] = {gMedia->textNamedMp4(), gMedia->truncated(), gMedia->empty(), gMedia->missing()};
    for (int i = 0; i < 100; ++i) finish(VideoPlayerUtils::playVideo(files[i % 4]));
    VideoPlayerUtils::dispose();
    expectNoLiveInstances();
    // Cores are destroyed on pool threads that end by themselves; none may be stuck.
    const int limit = QThreadPool::globalInstance()->maxThreadCount() + 16;
    // The limit allows a full pool plus 16 other threads, for example 8 + 16 = 24 on a machine
    // with 8 pool threads. One stuck thread for each failed open would pass it by far.
    EXPECT_LT(threadCount(), limit);
    // False if a pool thread is still busy after ten seconds, which is how a core stuck in its
    // destruction would show.
    EXPECT_TRUE(QThreadPool::globalInstance()->waitForDone(10000));
}

// Playing -------------------------------------------------------------------------------

TEST(Playback, PlayAdvancesAndPauseHolds) {
    // The 3 s video leaves ample room to reach 0.5 s and pause well before its end, where playing
    // would stop by itself.
    auto engine = openEngine(gMedia->fourThreeLong());
    finish(engine->play());
    EXPECT_TRUE(engine->value().isPlaying);
    // The result is not checked here because the next line tests the same condition and prints the
    // position if the wait timed out.
    runUntil([&] { return engine->value().position >= 500ms; }, 5000);
    EXPECT_GE(engine->value().position, 500ms);
    finish(engine->pause());
    EXPECT_FALSE(engine->value().isPlaying);
    // Position reports sent before the pause may still be queued. They must arrive before the
    // position is noted, or they would look like movement afterwards.
    testing_support::drainEvents();
    const auto held = engine->value().position;
    testing_support::waitThrough(300ms);  // a paused video stays put over time
    EXPECT_EQ(engine->value().position, held);
    release(engine);
}

TEST(Playback, ExactSeekLandsOnTheTargetWithinOneFrame) {
    auto engine = openEngine(gMedia->fourThreeLong());
    // The targets go forward, forward and back, and none is near a key frame. With a key frame
    // every 25 frames, one second apart, a seek that stopped at the nearest one would land on 1, 3
    // and 0 s, off by at least 240,000 against an allowed 40,000.
    for (qint64 target : {1'240'000LL, 2'520'000LL, 360'000LL}) {
        finish(engine->seekTo(std::chrono::microseconds(target)));
        EXPECT_NEAR(double(engine->value().position.count()), double(target), double(kFrame)) << target;
    }
    release(engine);
}

TEST(Playback, SeeksAreClampedToTheVideo) {
    auto engine = openEngine(gMedia->squareSilent());
    // Moves away from the start first; otherwise a negative seek that was simply ignored would
    // also leave the position at 0.
    finish(engine->seekTo(500ms));
    finish(engine->seekTo(-3s));
    EXPECT_EQ(engine->value().position, 0us);
    finish(engine->seekTo(100s));
    // Compared with the length the engine reported, not with 1 s, as the two may differ by up to a
    // frame.
    EXPECT_EQ(engine->value().position, engine->value().duration);
    release(engine);
}

// The arguments of the raw channel calls below.
QVariantMap pathArgs(const QString& path) {
    return {{"path", path}};
}
QVariantMap idArgs(const QVariant& id) {
    return {{"playerId", id}};
}
QVariantMap seekArgs(const QVariant& id, qint64 position) {
    return {{"playerId", id}, {"position", position}};
}

// Speaks to the channel directly to get in between "create" and "initialize". The path is taken by
// value because a coroutine keeps its own copy across suspensions, while a reference could outlive
// its text. The result pointer must stay valid until the task ends.
QCoro::Task<> seekBeforeInitialising(QString path, QVariantMap* after) {
    const tessa::MethodChannel channel(tessa::channels::video_engine::kName);
    const QVariantMap created = (co_await channel.invoke(QStringLiteral("create"), pathArgs(path))).toMap();
    const QVariant id = created.value(QStringLiteral("playerId"));
    *after = (co_await channel.invoke(QStringLiteral("seekTo"), seekArgs(id, 500'000))).toMap();
    // Disposes by hand, as no client object owns this instance; without it the live count would
    // stay at one.
    co_await channel.invoke(QStringLiteral("dispose"), idArgs(id));
}

TEST(Playback, SeekBeforeInitialisationIsIgnored) {
    QVariantMap after;
    const auto outcome = finish(seekBeforeInitialising(gMedia->squareSilent(), &after));
    EXPECT_TRUE(outcome->done);
    EXPECT_FALSE(outcome->error);
    EXPECT_EQ(after.value("position").toLongLong(), 0);
    EXPECT_FALSE(after.value("isInitialized").toBool());
    EXPECT_EQ(after.value("duration").toLongLong(), 0);
    // Width and duration show that nothing of the file has been read yet: the answer describes an
    // instance that is still blank.
    EXPECT_EQ(after.value("width").toInt(), 0);
    expectNoLiveInstances();
}

// Before initialisation a speed or a stop is ignored: the answer is the value, as for a seek.
QCoro::Task<> studyCallsBeforeInitialising(QString path, std::vector<QVariantMap>* answers) {
    const tessa::MethodChannel channel(tessa::channels::video_engine::kName);
    const QVariantMap created = (co_await channel.invoke(QStringLiteral("create"), pathArgs(path))).toMap();
    const QVariant id = created.value(QStringLiteral("playerId"));
    // Starts from the id and adds the speed, since every call on an instance carries its id.
    QVariantMap speedArgs = idArgs(id);
    speedArgs.insert(QStringLiteral("speed"), 2.0);
    answers->push_back((co_await channel.invoke(QStringLiteral("setSpeed"), speedArgs)).toMap());
    answers->push_back((co_await channel.invoke(QStringLiteral("stopAt"), seekArgs(id, 500'000))).toMap());
    co_await channel.invoke(QStringLiteral("dispose"), idArgs(id));
}

TEST(Playback, SpeedAndStopBeforeInitialisationAreIgnored) {
    std::vector<QVariantMap> answers;
    const auto outcome = finish(studyCallsBeforeInitialising(gMedia->squareSilent(), &answers));
    EXPECT_TRUE(outcome->done);
    EXPECT_FALSE(outcome->error);
    // Fatal, because with fewer answers the loop below would check less, or nothing, and still
    // pass.
    ASSERT_EQ(answers.size(), 2u);
    for (const QVariantMap& value : answers) {
        EXPECT_FALSE(value.value("isInitialized").toBool());
        EXPECT_EQ(value.value("position").toLongLong(), 0);
        EXPECT_FALSE(value.value("isPlaying").toBool());
    }
    expectNoLiveInstances();
}

// How the plug-in answers each kind of call on an instance it has created but not initialised:
// each instance method reaches the instance and answers its value; a method of no table is not
// implemented; a call for no instance is refused before its method is looked at, except dispose.
enum class Answer { value, nothing, notImplemented, unknownPlayer };
// One row of the dispatch table. The arguments leave out the player id, which
// callOnACreatedInstance adds according to forTheInstance.
struct CallCase {
    const char* method;
    bool forTheInstance;  // else for a player id nobody has
    QVariantMap arguments;
    Answer answer;
};

// Creates an instance, sends it the one call of the case and sorts the reply or the exception into
// an Answer. The results go out through pointers, which must stay valid until the task ends.
QCoro::Task<> callOnACreatedInstance(QString path, CallCase c, std::optional<Answer>* answered, QVariantMap* value,
                                     qint64* playerId) {
    const tessa::MethodChannel channel(tessa::channels::video_engine::kName);
    const QVariantMap created = (co_await channel.invoke(QStringLiteral("create"), pathArgs(path))).toMap();
    *playerId = created.value(QStringLiteral("playerId")).toLongLong();
    QVariantMap arguments = c.arguments;
    // An id 1000 above the one just created stands for a player that does not exist.
    arguments.insert(QStringLiteral("playerId"), c.forTheInstance ? *playerId : *playerId + 1000);
    try {
        // A valid reply counts as a value and an empty one as nothing, so a method that answers
        // without data can be told from one that is not implemented, which throws.
        const QVariant reply = co_await channel.invoke(QString::fromLatin1(c.method), arguments);
        *value = reply.toMap();
        *answered = reply.isValid() ? Answer::value : Answer::nothing;
    } catch (const tessa::MissingPluginError&) {
        *answered = Answer::notImplemented;
    } catch (const tessa::PlatformError& error) {
        // An error with another code leaves the answer unset, and the comparison in the test then
        // fails instead of taking it for a refusal.
        if (error.code() == QStringLiteral("unknown-player")) *answered = Answer::unknownPlayer;
    }
    // Placed after the handlers so that it runs whether the call was answered or refused; C++ does
    // not allow co_await inside a catch block.
    co_await channel.invoke(QStringLiteral("dispose"), idArgs(*playerId));
}

TEST(Dispatch, EachCallIsAnsweredByItsMethodOrRefused) {
    // "seek" appears twice on purpose: with a real id it is not implemented, with an unknown id
    // the missing player is reported first. "initialize" is sent only to an unknown id, since on
    // the real instance it would begin the open that the other cases must not see.
    const CallCase cases[] = {
        {"initialize", false, {}, Answer::unknownPlayer},
        {"value", true, {}, Answer::value},
        {"play", true, {}, Answer::value},
        {"pause", true, {}, Answer::value},
        {"seekTo", true, {{"position", 500'000}}, Answer::value},
        {"setSpeed", true, {{"speed", 1.5}}, Answer::value},
        {"stopAt", true, {{"position", 500'000}}, Answer::value},
        {"prepare", true, {{"position", 500'000}}, Answer::value},
        {"seek", true, {{"position", 500'000}}, Answer::notImplemented},
        {"seek", false, {}, Answer::unknownPlayer},
        {"play", false, {}, Answer::unknownPlayer},
        {"dispose", false, {}, Answer::nothing},
    };
    for (const CallCase& c : cases) {
        SCOPED_TRACE(std::string(c.method) + (c.forTheInstance ? " for the instance" : " for nobody"));
        // Declared inside the loop so that each case starts with no answer and cannot pass on the
        // one before it.
        std::optional<Answer> answered;
        QVariantMap value;
        qint64 playerId = 0;
        const auto outcome = finish(callOnACreatedInstance(gMedia->squareSilent(), c, &answered, &value, &playerId));
        ASSERT_TRUE(outcome->done);
        EXPECT_FALSE(outcome->error);
        // An unset optional equals no Answer, so a call that ended in some other way fails here.
        EXPECT_EQ(answered, c.answer);
        if (c.answer == Answer::value) {
            // The reply must describe the instance that was called, not merely some instance.
            EXPECT_EQ(value.value("playerId").toLongLong(), playerId);
            EXPECT_FALSE(value.value("isInitialized").toBool());
        }
    }
    expectNoLiveInstances();
}

TEST(Playback, FramesArriveAtTheShownSize) {
    auto engine = openEngine(gMedia->wideWithAudio());
    toolkit::TextureView view(engine->textureId(), engine->value().aspectRatio());
    // The video is 320 × 180, so a width of 400 gives a height of 400 × 180 / 320 = 225, and (400
    // - 225) / 2 = 87.5 is left above and below.
    view.resize(400, 400);  // the box is 400 × 225, centred
    view.show();
    const auto texture = tessa::TextureRegistry::instance().texture(engine->textureId());
    ASSERT_TRUE(texture);
    // Frames are measured in device pixels: at a ratio of 2 the wait is for 800 × 450. Earlier
    // frames may still have another size, hence the wait for the right one.
    runUntil([&] { return texture->currentFrame().size() == QSize(400, 225) * view.devicePixelRatio(); }, 5000);
    EXPECT_EQ(texture->currentFrame().size(), QSize(400, 225) * view.devicePixelRatio());
    EXPECT_EQ(view.box(), QRectF(0, 87.5, 400, 225));
    // The test picture is colourful, never a black frame.
    const QImage frame = texture->currentFrame();
    int lit = 0;
    // Takes every tenth pixel of the middle row, 40 samples at a width of 400, and counts those
    // brighter than 40 of 255. A black frame would give 0.
    for (int x = 0; x < frame.width(); x += 10) lit += qGray(frame.pixel(x, frame.height() / 2)) > 40;
    EXPECT_GT(lit, 5);
    release(engine);
}

// The end of a video, through the controller ----------------------------------------------

TEST(Controller, PlaysToTheEndThenReplaysFromZero) {
    int key = 0;
    std::vector<VideoPlayerState> states;
    std::vector<int> seconds;
    VideoPlayerUtils::statusListener(&key, [&](VideoPlayerState s) { states.push_back(s); });
    VideoPlayerUtils::positionListener(&key, [&](int s) { seconds.push_back(s); });
    finish(VideoPlayerUtils::playVideo(gMedia->wideWithAudio()));
    ASSERT_EQ(VideoPlayerUtils::state(), VideoPlayerState::playing);
    ASSERT_TRUE(runUntil([] { return VideoPlayerUtils::state() == VideoPlayerState::completed; }, 8000));
    // Lets late reports come in, so that a second completion would show up in the comparison
    // below.
    testing_support::drainEvents();
    EXPECT_EQ(states, (std::vector<VideoPlayerState>{VideoPlayerState::playing, VideoPlayerState::completed}));
    EXPECT_EQ(VideoPlayerUtils::position(), VideoPlayerUtils::duration());
    // The starting 0 is not announced on a first play. The 2 comes from the very end of the
    // two-second video.
    EXPECT_EQ(seconds, (std::vector<int>{1, 2}));

    // Play again: from zero.
    seconds.clear();
    // The same call does three things by state: here the video has completed, so it plays again;
    // below, while playing, it pauses.
    finish(VideoPlayerUtils::playerHandle(VideoPlayerUtils::url()));
    EXPECT_EQ(VideoPlayerUtils::state(), VideoPlayerState::playing);
    runUntil([&] { return !seconds.empty(); }, 3000);
    ASSERT_FALSE(seconds.empty());
    // This time 0 is announced, because the last second sent was 2.
    EXPECT_EQ(seconds.front(), 0);
    EXPECT_LT(VideoPlayerUtils::position(), 1s);

    // Pause through the same toggle, then an exact seek while paused.
    finish(VideoPlayerUtils::playerHandle(VideoPlayerUtils::url()));
    EXPECT_EQ(VideoPlayerUtils::state(), VideoPlayerState::paused);
    // Checks only that a seek on a paused video succeeds; ExactSeekLandsOnTheTargetWithinOneFrame
    // checks where seeks land.
    const auto seek = finish(VideoPlayerUtils::seekTo(1'600ms));
    EXPECT_FALSE(seek->error);
    VideoPlayerUtils::dispose();
    expectNoLiveInstances();
}

TEST(Controller, ANewOpenWhileTheLastStillInitialisesReportsOnlyTheNewest) {
    int key = 0;
    std::vector<bool> flags;
    VideoPlayerUtils::initializedListener(&key, [&](bool flag, std::unique_ptr<QWidget>) { flags.push_back(flag); });
    // Uses start, not finish, so that the second open is made while the first is still waiting for
    // its engine.
    auto first = testing_support::start(VideoPlayerUtils::playVideo(gMedia->fourThreeLong()));
    auto second = testing_support::start(VideoPlayerUtils::playVideo(gMedia->squareSilent()));
    runUntil([&] { return first->done && second->done; }, 8000);
    // One report for two opens: the one that was overtaken says nothing at all, not even false.
    EXPECT_EQ(flags, std::vector<bool>{true});
    EXPECT_EQ(VideoPlayerUtils::url(), gMedia->squareSilent());
    VideoPlayerUtils::dispose();
    expectNoLiveInstances();
}

// The page ------------------------------------------------------------------------------

// A picture of the window: from the screen under a real (virtual) display, else drawn.
QImage screenshot(QWidget& window) {
    if (QGuiApplication::platformName() == QLatin1String("xcb"))
        return window.screen()->grabWindow(window.winId()).toImage();
    return window.grab().toImage();
}

TEST(Page, ShowsTheProgressThenAFrameLetterboxedInTheVideoArea) {
    app::Clock::setSource([] { return QDateTime(QDate(2026, 12, 15), QTime(12, 0)); });  // a white page
    QWidget window;
    window.resize(600, 800);
    // The window is the parent, but the page is deleted by hand at the end to see what its
    // destruction does. Qt takes a deleted child off its parent's list, so the window does not
    // delete it again.
    auto* page = new app::VideoPlayerPage(&window);
    page->setGeometry(window.rect());
    window.show();
    app::Clock::setSource(nullptr);
    auto* state = page->findChild<app::detail::VideoPlayerPageState*>();
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(state->videoArea()->findChild<toolkit::TextureView*>(),
              nullptr);  // the progress indicator

    // The page subscribed when it was built, so it receives the view from this call and puts it
    // into the video area.
    finish(VideoPlayerUtils::playVideo(gMedia->fourThreeLong()));
    auto* video = state->videoArea()->findChild<toolkit::TextureView*>();
    ASSERT_NE(video, nullptr);
    // Holds the picture still for the screenshot.
    finish(VideoPlayerUtils::pauseVideo());
    const auto texture = tessa::TextureRegistry::instance().texture(video->textureId());
    // The open can finish before the first picture has been drawn, so wait for a frame to exist.
    ASSERT_TRUE(runUntil([&] { return !texture->currentFrame().isNull(); }, 5000));
    testing_support::drainEvents();
    // In this format every pixel reads back fully opaque, which lets it be compared directly with
    // qRgb white.
    const QImage shot = screenshot(window).convertToFormat(QImage::Format_RGB32);
    shot.save(gMedia->dir() + "/page.png");
    if (qEnvironmentVariableIsSet("TESSA_SCREENSHOT_DIR"))
        shot.save(qEnvironmentVariable("TESSA_SCREENSHOT_DIR") + "/page-video.png");

    // 4:3 in a 600 × 338 area: a box 450 wide in the middle, the page's white on both sides.
    const qreal dpr = shot.devicePixelRatio();
    // Half of the area's height of 338, so the row runs through the middle of the video.
    const int row = int(169 * dpr);
    const QRgb white = qRgb(255, 255, 255);
    // The box spans about 75 to 525, so 20 and 580 lie in the side strips. All positions are
    // multiplied by the pixel ratio, as the screenshot is in device pixels.
    EXPECT_EQ(shot.pixel(int(20 * dpr), row), white);
    EXPECT_EQ(shot.pixel(int(580 * dpr), row), white);
    int videoPixels = 0, samples = 0;
    // Samples from 90 to 510, 15 inside the box on each side so that a blurred edge does not
    // count. That makes 420 / 6 = 70 samples, and more than 52 must not be white, which leaves
    // room for white in the test picture.
    for (int x = int(90 * dpr); x < int(510 * dpr); x += 6, ++samples) videoPixels += shot.pixel(x, row) != white;
    EXPECT_GT(videoPixels, samples * 3 / 4);
    delete page;
    // Destroying the page is enough to stop the controller and release its engine; the test makes
    // no dispose call of its own.
    EXPECT_EQ(VideoPlayerUtils::state(), VideoPlayerState::stopped);
    expectNoLiveInstances();
}

}  // namespace
