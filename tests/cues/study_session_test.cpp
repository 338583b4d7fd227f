// The study session on its own terms: a table of what a user does to a lesson, each row checked
// for what the session signals, what it asks of the controller and what it stores.
#include <tessa/engine/unawaited.h>

#include <functional>

#include "cue_fixture.h"

namespace cue_testing {
namespace {

using app::StudySession;
using app::StudySettings;
using std::chrono::microseconds;
using std::chrono::milliseconds;
namespace keys = app::study_setting_keys;

// Cues that end 300 ms before they start: every wait of their repeat is zero, so a tap's plays
// run on the next turns, three seeks and then the pause.
Subtitle instant(qint64 index, qint64 startMs) {
    return Subtitle(index, milliseconds(startMs), milliseconds(startMs - 300), QStringLiteral("cue %1").arg(index));
}

const std::vector<Subtitle> kCues{instant(1, 1000), instant(2, 2000), instant(3, 3000)};

// A tap's calls to the controller: three seeks to `atMs`, then the pause; a video paused before
// the tap is resumed right after the first seek.
QString seeks(qint64 atMs, bool resumes = false) {
    const QString seek = QStringLiteral("seek %1").arg(atMs * 1000);
    QStringList calls{seek + " @0", seek + " @1", seek + " @2", QStringLiteral("pause")};
    if (resumes) calls.insert(1, QStringLiteral("play"));
    return calls.join(QLatin1Char('|'));
}

struct UserStep {
    const char* what;
    std::function<void(StudySession&)> act;
};

struct SessionCase {
    const char* name;
    bool pausedFirst;               // the video is paused before the first step
    std::vector<UserStep> steps;    // each runs once the one before has settled
    QString engine;                 // what the controller was asked for, "|" between calls
    QStringList signalled;          // what the session signalled, in order
    QHash<QString, qint64> stored;  // what the store holds afterwards
    QStringList notStored;          // keys the store does not hold afterwards
};

UserStep tap(std::size_t row) {
    return {"tap", [row](StudySession& s) { s.tap(s.cues().at(row)); }};
}
UserStep step(int by) {
    return {"step", [by](StudySession& s) { tessa::unawaited(s.step(by)); }};
}
UserStep shift(std::optional<milliseconds> by) {
    return {"shift", [by](StudySession& s) { s.shift(by); }};
}
UserStep named(QString name) {
    return {"restore", [name](StudySession& s) { s.restore(name); }};
}
UserStep forget(QString name) {
    return {"forget", [name](StudySession& s) { s.forget(name); }};
}

class SessionSteps : public CueTest, public ::testing::WithParamInterface<SessionCase> {
protected:
    QStringList signalled;

    void record() {
        QObject::connect(session, &StudySession::cuesChanged, page, [this] { signalled << QStringLiteral("cues"); });
        QObject::connect(session, &StudySession::playingRowChanged, page,
                         [this](int row, bool) { signalled << QStringLiteral("row %1").arg(row); });
        QObject::connect(session, &StudySession::stepped, page,
                         [this](int row) { signalled << QStringLiteral("stepped %1").arg(row); });
        QObject::connect(session, &StudySession::message, page,
                         [this](const QString& text) { signalled << QStringLiteral("message ") + text; });
    }
    // Whatever a step started has run to its end.
    bool settled() {
        if (!runUntil([&] { return !session->cueRepeat().cue().has_value(); })) return false;
        drainEvents();
        return true;
    }
};

TEST_P(SessionSteps, SignalAskAndStoreAsTheyShould) {
    const SessionCase& c = GetParam();
    await(ZelPreferenceDBManager::removeData(keys::subtitleOffsetFor(QStringLiteral("null"))));
    openVideo();
    session->setCues(kCues);
    if (c.pausedFirst) testing_support::finish(VideoPlayerUtils::pauseVideo());
    drainEvents();
    engineLog.clear();
    record();
    for (const UserStep& s : c.steps) {
        SCOPED_TRACE(s.what);
        s.act(*session);
        ASSERT_TRUE(settled());
    }
    EXPECT_EQ(engineLog.join(QLatin1Char('|')).toStdString(), c.engine.toStdString());
    EXPECT_EQ(signalled.join(QLatin1Char('|')).toStdString(), c.signalled.join(QLatin1Char('|')).toStdString());
    for (auto it = c.stored.begin(); it != c.stored.end(); ++it)
        EXPECT_EQ(await(ZelPreferenceDBManager::getData(it.key(), qint64(0))).toLongLong(), it.value())
            << it.key().toStdString();
    for (const QString& key : c.notStored)
        EXPECT_FALSE(await(ZelPreferenceDBManager::getData(key, qint64(0))).isValid()) << key.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Lesson, SessionSteps,
    ::testing::Values(
        // A tap seeks first and only then resumes a paused video; its row is marked while it plays.
        SessionCase{
            "aTapOnAPausedVideo", true, {tap(1)}, seeks(2000, true), {"row 1", "row -1"}, {{"click_key_null", 2}}, {}},
        // Without a name the records are kept under "null"; with one, under it.
        SessionCase{"aTapUnderTheLessonsName",
                    false,
                    {named("lesson"), tap(2)},
                    seeks(3000),
                    {"row 2", "row -1"},
                    {{"click_key_lesson", 3}},
                    {"click_key_null"}},
        // The record of a deleted lesson goes with it: the open one has no name from then on.
        SessionCase{"aTapAfterTheOpenLessonWasDeleted",
                    false,
                    {named("lesson"), forget("lesson"), tap(0)},
                    seeks(1000),
                    {"row 0", "row -1"},
                    {{"click_key_null", 1}},
                    {"click_key_lesson"}},
        SessionCase{"aTapAfterAnotherLessonWasDeleted",
                    false,
                    {named("lesson"), forget("other"), tap(0)},
                    seeks(1000),
                    {"row 0", "row -1"},
                    {{"click_key_lesson", 1}},
                    {"click_key_null"}},
        // Steps go from the cue tapped last; without one only a step forward means anything.
        SessionCase{"stepsWithoutATap",
                    false,
                    {step(-1), step(0), step(1)},
                    seeks(1000),
                    {"stepped 0", "row 0", "row -1"},
                    {{"click_key_null", 1}},
                    {}},
        SessionCase{
            "stepsAroundTheCueTappedLast",
            false,
            {tap(1), step(1), step(1), step(0), step(-1)},
            QStringList{seeks(2000), seeks(3000, true), seeks(3000, true), seeks(2000, true)}.join(QLatin1Char('|')),
            {"row 1", "row -1", "stepped 2", "row 2", "row -1", "stepped 2", "row 2", "row -1", "stepped 1", "row 1",
             "row -1"},
            {{"click_key_null", 2}},
            {}},
        // The offset moves where a tap seeks; the rows show the moved times; it is stored.
        SessionCase{"aShiftThenATap",
                    false,
                    {shift(milliseconds(500)), tap(0)},
                    seeks(1500),
                    {"message 字幕偏移 +0.5 秒", "cues", "row 0", "row -1"},
                    {{"subtitle_offset_ms_null", 500}, {"click_key_null", 1}},
                    {}},
        SessionCase{"backInPlace",
                    false,
                    {shift(milliseconds(-1000)), shift(std::nullopt), tap(0)},
                    seeks(1000),
                    {"message 字幕偏移 -1.0 秒", "cues", "message 字幕偏移 0.0 秒", "cues", "row 0", "row -1"},
                    {{"subtitle_offset_ms_null", 0}},
                    {}}),
    [](const auto& info) { return std::string(info.param.name); });

class LessonSession : public CueTest {};

// What the session knows it never reads back: the cue tapped last of a lesson is read from the
// store once (a tap of an earlier run), then known.
TEST_F(LessonSession, TheRememberedCueIsReadOnceAndThenKnown) {
    await(ZelPreferenceDBManager::saveData(QStringLiteral("click_key_lesson"), qint64(2)));
    session->restore(QStringLiteral("lesson"));
    std::optional<qint64> remembered;
    auto read = [&]() -> QCoro::Task<> { remembered = co_await session->rememberedCue(); };
    testing_support::finish(read());
    EXPECT_EQ(remembered, 2);
    // Written behind the session's back: it is not asked again.
    await(ZelPreferenceDBManager::saveData(QStringLiteral("click_key_lesson"), qint64(3)));
    testing_support::finish(read());
    EXPECT_EQ(remembered, 2);
    // Another lesson is read anew.
    await(ZelPreferenceDBManager::saveData(QStringLiteral("click_key_other"), qint64(5)));
    session->restore(QStringLiteral("other"));
    testing_support::finish(read());
    EXPECT_EQ(remembered, 5);
}

// The open asks the controller for the video and brings the lesson's stored timing into force;
// the cues stay until new ones are handed over.
TEST_F(LessonSession, OpeningALessonTakesItsTimingAndKeepsTheCuesShown) {
    await(ZelPreferenceDBManager::saveData(keys::subtitleOffsetFor(QStringLiteral("lesson")), qint64(-700)));
    session->setCues(kCues);
    openLesson(QStringLiteral("lesson"));
    ASSERT_TRUE(runUntil([&] { return session->timing().offset == milliseconds(-700); }));
    EXPECT_EQ(session->name(), QStringLiteral("lesson"));
    EXPECT_EQ(session->path(), QStringLiteral("/docs/lesson.MP4"));
    EXPECT_EQ(session->cues(), kCues);
    EXPECT_EQ(await(ZelPreferenceDBManager::getData(QStringLiteral("click_key"), QString())).toString(),
              QStringLiteral("lesson"));
    EXPECT_EQ(cueList()->offset(), milliseconds(-700));
}

}  // namespace
}  // namespace cue_testing
