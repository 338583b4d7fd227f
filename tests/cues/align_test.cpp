// Subtitle alignment on the page: the speech comes from a scripted host, the fit is the real
// one. What is offered, what 调整 and 保持 do, the refusals, the cancel and the progress.
#include <tessa/channels/speech_activity.h>
#include <tessa/engine/event_stream.h>
#include <tessa/engine/unawaited.h>

#include <QAbstractButton>
#include <QContextMenuEvent>
#include <QMenu>

#include "align/subtitle_fit.h"
#include "cue_fixture.h"
#include "study/subtitle_alignment.h"
#include "widget/align_banner.h"
#include "widget/study_settings_sheet.h"
#include "zel_loading/src/easy_loading.h"

namespace cue_testing {
namespace {

using app::AlignmentOffer;
using app::SubtitleTiming;
using std::chrono::microseconds;
using std::chrono::milliseconds;
namespace keys = app::study_setting_keys;
namespace speech = tessa::channels::speech_activity;

// What the page offers against the timing in force --------------------------------------------

struct OfferCase {
    const char* name;
    // The timing the cues play with now; the question is worded against it, not against the file's
    // own times.
    SubtitleTiming current;
    SubtitleTiming fitted;
    bool alreadyAligned;
    // UTF-8, and empty when the cues are already in step, as there is nothing to ask then.
    const char* question;
};

class Offer : public ::testing::TestWithParam<OfferCase> {};

// The question tells the difference, but the offer carries the fitted timing whole. With -2000 ms
// in force and -1240 fitted, the text says 0.76 s early, and accepting sets -1240 rather than
// adding 760.
TEST_P(Offer, SaysHowFarAndWhichWayTheCuesAreOut) {
    const OfferCase& c = GetParam();
    const AlignmentOffer offer = app::alignmentOffer(c.current, c.fitted);
    EXPECT_EQ(offer.alreadyAligned, c.alreadyAligned);
    EXPECT_EQ(offer.question, QString::fromUtf8(c.question));
    EXPECT_EQ(offer.timing, c.fitted);
}

// Shared by the current and fitted timings below, so that an unchanged scale is the same double on
// both sides.
constexpr double k25For23976 = 25.0 / 23.976;

// The sign of fitted minus current picks the wording: below zero the cues are late, above zero
// early. What is left may be up to 90 ms here, as in withinATenth, and still count as aligned. A
// change of scale is asked about even when the offset stays at zero.
INSTANTIATE_TEST_SUITE_P(
    Cues, Offer,
    ::testing::Values(
        OfferCase{"late", {}, {milliseconds(-1240), 1.0}, false, "字幕晚了 1.24 秒，调整？"},
        OfferCase{"early", {}, {milliseconds(3500), 1.0}, false, "字幕早了 3.50 秒，调整？"},
        OfferCase{"withinATenth", {}, {milliseconds(-90), 1.0}, true, ""},
        // Against an offset already set: only what is still out counts.
        OfferCase{"alreadyMoved", {milliseconds(-1200), 1.0}, {milliseconds(-1240), 1.0}, true, ""},
        OfferCase{
            "movedTooFar", {milliseconds(-2000), 1.0}, {milliseconds(-1240), 1.0}, false, "字幕早了 0.76 秒，调整？"},
        OfferCase{
            "aScale", {}, {milliseconds(-800), k25For23976}, false, "字幕时间按 25/23.976 伸缩，提前 0.80 秒，调整？"},
        OfferCase{"theScaleInForce", {milliseconds(0), k25For23976}, {milliseconds(40), k25For23976}, true, ""},
        OfferCase{"backToScaleOne",
                  {milliseconds(0), k25For23976},
                  {milliseconds(0), 1.0},
                  false,
                  "字幕时间按 ×1.0000 伸缩，不偏移，调整？"}),
    [](const auto& info) { return std::string(info.param.name); });

// The store keeps a scale as a whole number of millionths, so it comes back only to within 1e-6
// and must not be compared exactly with the ratio it came from. 899'999 would be a scale just
// under 0.9 and reads back as 1.
TEST(SubtitleScale, KeepsItsValueThroughTheStoreAndScalesTheCueTimes) {
    for (const double scale : align::kFitScales)
        EXPECT_NEAR(app::scaleFromMillionths(app::scaleToMillionths(scale)), scale, 1e-6);
    // A stored value that cannot be a frame-rate ratio is none.
    for (const qint64 stored : {qint64(0), qint64(-1'000'000), qint64(2'000'000), qint64(899'999)})
        EXPECT_EQ(app::scaleFromMillionths(stored), 1.0) << stored;
    // 24 s and 48 s are chosen because 25/24 turns them into whole seconds, 25 and 50, which can
    // be compared exactly. Index and number of the cue must survive the scaling.
    const std::vector<Subtitle> cues{Subtitle(7, 24s, 48s, QStringLiteral("A"))};
    const std::vector<Subtitle> scaled = app::scaledCues(cues, 25.0 / 24.0);
    EXPECT_EQ(scaled.front().startTime, 25s);
    EXPECT_EQ(scaled.front().endTime, 50s);
    EXPECT_EQ(scaled.front().index, 7);
    EXPECT_EQ(app::scaledCues(cues, 1.0), cues);
}

// The page, with the host's speech scripted ---------------------------------------------------

// Twelve lines of one to three seconds, and the speech that goes with them as heard in a video
// whose cues play `scale` times as long and `offset` later.
std::vector<Subtitle> lessonCues(int count = 12) {
    std::vector<Subtitle> cues;
    milliseconds at(3000);
    for (int i = 0; i < count; ++i) {
        const milliseconds length(1000 + (i * 737) % 2000);
        cues.emplace_back(i + 1, at, at + length, QStringLiteral("line %1").arg(i + 1));
        at += length + milliseconds(500 + (i * 911) % 2500);
    }
    return cues;
}

// Needs at least one cue, since it reads cues.back(); the refusal without cues therefore scripts
// silence instead.
QByteArray speechFor(const std::vector<Subtitle>& cues, milliseconds offset, double scale) {
    // Twice the last cue's end in 10 ms frames, plus 12000 frames (two minutes), which leaves room
    // for the scales and later offsets used here.
    QByteArray activity(int(std::chrono::duration_cast<milliseconds>(cues.back().endTime).count() * 2 / 10 + 12000),
                        '\0');
    for (const Subtitle& cue : cues) {
        // From a file time to a video frame: with an offset of -1240 ms and scale 1, a cue at 3000
        // ms starts at frame 176.
        const auto frame = [&](microseconds t) {
            return int((double(t.count()) / 1000.0 * scale + double(offset.count())) / 10.0);
        };
        // The clamp matters for early cues: a negative offset may put their start before frame 0.
        // The end frame is left out.
        for (int f = std::max(0, frame(cue.startTime)); f < std::min(int(activity.size()), frame(cue.endTime)); ++f)
            activity[f] = 1;
    }
    return activity;
}

// Opens a lesson whose speech analysis is answered by the handler set in SetUp(). A test sets the
// cues and the answer, calls align(), and waits with runUntil(), because the answer reaches the
// banner only as events are processed.
class Alignment : public CueTest {
protected:
    // The scripted host: its answer to analyse, held until released when `hold` is set.
    std::function<void(const tessa::MethodResult&)> answer;
    // While set, an analyse call stays unanswered in `held`, which gives a test time to look at
    // the progress or to cancel.
    bool hold = false;
    std::optional<tessa::MethodResult> held;
    QStringList calls;

    void SetUp() override {
        CueTest::SetUp();
        // Offset and scale are stored under the lesson's name. A value left by another test would
        // move the cues from the start and break the checks that nothing is stored.
        for (const QString& name : {QStringLiteral("lesson")}) {
            await(ZelPreferenceDBManager::removeData(keys::subtitleOffsetFor(name)));
            await(ZelPreferenceDBManager::removeData(keys::subtitleScaleFor(name)));
        }
        tessa::ChannelRegistry::instance().setHandler(
            speech::kName, [this](const tessa::MethodCall& call, const tessa::MethodResult& result) {
                // Logged as the method, a space and the path. A cancel carries no path, so its
                // entry is "cancel " with the space at the end, and the cancel test looks for just
                // that.
                calls << call.method + QLatin1Char(' ') + call.arguments.toMap().value(speech::key::kPath).toString();
                if (call.method == speech::Cancel::name) {
                    // The waiting analyse call is answered first, with the cancelled error, and
                    // then the cancel itself. std::exchange empties `held` before the reply goes
                    // out, so the same call cannot be answered twice.
                    if (held) std::exchange(held, std::nullopt)->error(QString(speech::error::kCancelled), "cancelled");
                    result.success({});
                    return;
                }
                if (hold) {
                    held = result;
                    return;
                }
                // A test that does not hold must have set `answer` before align(): calling an
                // empty std::function throws.
                answer(result);
            });
        openLesson(QStringLiteral("lesson"), kVideo);
    }
    void TearDown() override {
        // The handler captures this fixture, so it has to go before the fixture does.
        tessa::ChannelRegistry::instance().setHandler(speech::kName, nullptr);
        CueTest::TearDown();
    }

    void answerWith(const QByteArray& activity) {
        answer = [activity](const tessa::MethodResult& result) {
            result.success(
                QVariantMap{{QString(speech::key::kActivity), activity}, {QString(speech::key::kFromCache), false}});
        };
    }
    // Only starts the alignment. The caller must wait for the question or the message before
    // checking anything.
    void align() { tessa::unawaited(session->align()); }
    app::AlignBanner* banner() const { return window->findChild<app::AlignBanner*>(); }
    // The banner also shows while the analysis runs, so its being visible is not enough; the apply
    // button tells the question from the progress.
    bool asked() const { return banner()->isVisible() && banner()->applyButton()->isVisible(); }
    // An invalid QVariant means nothing was stored, which the tests keep apart from a stored 0.
    QVariant stored(const QString& key) { return await(ZelPreferenceDBManager::getData(key, qint64(0))); }

    const QString kVideo = QStringLiteral("/docs/lesson.MP4");
};

// Goes the whole way once: the host's speech, the real fit, the question, the click, the stored
// offset and the message, and then a second alignment against the offset just applied.
TEST_F(Alignment, ALateFileIsOfferedAndAppliedAsTheVideosOffset) {
    const std::vector<Subtitle> cues = lessonCues();
    session->setCues(cues);
    // The file's cues come 1.24 s after the speech.
    answerWith(speechFor(cues, milliseconds(-1240), 1.0));
    align();
    ASSERT_TRUE(runUntil([&] { return asked(); }));
    EXPECT_EQ(banner()->text(), QStringLiteral("字幕晚了 1.24 秒，调整？"));
    EXPECT_EQ(calls, QStringList{QStringLiteral("analyse ") + kVideo});
    // Nothing changes before the answer.
    EXPECT_EQ(session->timing().offset, 0ms);
    EXPECT_FALSE(stored(keys::subtitleOffsetFor(QStringLiteral("lesson"))).isValid());

    banner()->applyButton()->click();
    EXPECT_FALSE(banner()->isVisible());
    // The banner closes within the click, but the value reaches the store later, so this has to
    // wait.
    ASSERT_TRUE(runUntil([&] { return stored(keys::subtitleOffsetFor(QStringLiteral("lesson"))).isValid(); }));
    // 20 ms is two activity frames; the fit works on frames, so the exact -1240 is not asked for.
    EXPECT_NEAR(double(stored(keys::subtitleOffsetFor(QStringLiteral("lesson"))).toLongLong()), -1240, 20);
    EXPECT_NEAR(double(session->timing().offset.count()), -1240, 20);
    EXPECT_EQ(session->timing().scale, 1.0);
    EXPECT_EQ(message(), QStringLiteral("字幕偏移 -1.2 秒"));

    // Asked again, the file is in step now.
    align();
    // The scripted speech is unchanged. What differs is the timing in force, which now leaves less
    // than a tenth of a second to correct, so a message comes instead of a question.
    ASSERT_TRUE(runUntil([&] { return message() == QStringLiteral("字幕已对齐"); }));
    EXPECT_FALSE(banner()->isVisible());
}

// A wrong scale shows as drift that grows with time: at 25/24 a cue at 24 s is a full second out.
// Forty lines instead of twelve give the fit a longer stretch in which to see it.
TEST_F(Alignment, AFileTimedForAnotherFrameRateGetsItsScale) {
    const std::vector<Subtitle> cues = lessonCues(40);
    session->setCues(cues);
    answerWith(speechFor(cues, milliseconds(600), 25.0 / 24.0));
    align();
    ASSERT_TRUE(runUntil([&] { return asked(); }));
    // Checks the text only up to "0." because the offset found may differ from 600 ms by a few
    // frames.
    EXPECT_TRUE(banner()->text().startsWith(QStringLiteral("字幕时间按 25/24 伸缩，推后 0.")))
        << banner()->text().toStdString();
    banner()->applyButton()->click();
    ASSERT_TRUE(runUntil([&] { return session->timing().scale != 1.0; }));
    EXPECT_NEAR(session->timing().scale, 25.0 / 24.0, 1e-6);
    EXPECT_EQ(stored(keys::subtitleScaleFor(QStringLiteral("lesson"))).toLongLong(),
              app::scaleToMillionths(25.0 / 24.0));
    // The rows hold the file's times scaled; the file's own stay as they were for the next fit.
    EXPECT_EQ(session->cues().at(10).startTime, app::scaledCues(cues, 25.0 / 24.0).at(10).startTime);
    // Makes sure that the comparison above means something: the scaled time really differs from
    // the file's.
    EXPECT_NE(session->cues().at(10).startTime, cues.at(10).startTime);

    // Back in place (\) is the file's own timing, scale and all.
    session->shift(std::nullopt);
    ASSERT_TRUE(runUntil([&] { return session->timing().scale == 1.0; }));
    EXPECT_EQ(session->cues(), cues);
    // Resetting writes the scale 1 as 1'000'000 instead of leaving the old value. A missing entry
    // would read as 0 here and not pass. The write comes after the session's own change, hence the
    // second wait.
    ASSERT_TRUE(runUntil([&] {
        return stored(keys::subtitleScaleFor(QStringLiteral("lesson"))).toLongLong() == app::scaleToMillionths(1.0);
    }));
}

TEST_F(Alignment, KeepChangesNothing) {
    const std::vector<Subtitle> cues = lessonCues();
    session->setCues(cues);
    answerWith(speechFor(cues, milliseconds(2500), 1.0));
    align();
    ASSERT_TRUE(runUntil([&] { return asked(); }));
    EXPECT_EQ(banner()->text(), QStringLiteral("字幕早了 2.50 秒，调整？"));
    banner()->keepButton()->click();
    // Lets whatever the click set off run to its end; without this, a late change could slip past
    // the checks below.
    drainEvents();
    EXPECT_FALSE(banner()->isVisible());
    EXPECT_EQ(session->timing().offset, 0ms);
    EXPECT_FALSE(stored(keys::subtitleOffsetFor(QStringLiteral("lesson"))).isValid());
}

struct RefusalCase {
    const char* name;
    int cues;
    // The host's answer: an error code, or the activity (all silence when empty).
    const char* error;
    // Read only when `error` is empty: true scripts speech that fits the cues, false ten minutes
    // of silence.
    bool speech;
    const char* message;
    // False where the page can refuse from the cues alone and must not start an analysis.
    bool asksTheHost;
};

// Takes the parameter through WithParamInterface because the fixture already derives from
// testing::Test; TestWithParam would bring in that base a second time.
class Refusal : public Alignment, public ::testing::WithParamInterface<RefusalCase> {};

// Each refusal says why and changes nothing.
TEST_P(Refusal, SaysWhyAndChangesNothing) {
    const RefusalCase& c = GetParam();
    const std::vector<Subtitle> cues = lessonCues(c.cues);
    session->setCues(cues);
    // An empty string, not a null pointer, stands for no error, so the first character decides.
    if (*c.error) {
        answer = [code = QString::fromLatin1(c.error)](const tessa::MethodResult& result) {
            result.error(code, QStringLiteral("scripted"));
        };
    } else {
        answerWith(c.speech ? speechFor(cues, 0ms, 1.0) : QByteArray(60'000, '\0'));
    }
    align();
    ASSERT_TRUE(runUntil([&] { return message() == QString::fromUtf8(c.message); })) << message().toStdString();
    EXPECT_FALSE(banner()->isVisible());
    // Too few cues must be noticed before the host is called, so `calls` has to be empty for nine
    // cues and for none. The other cases can only fail after the host has answered.
    EXPECT_EQ(!calls.isEmpty(), c.asksTheHost);
    EXPECT_EQ(session->timing().offset, 0ms);
    EXPECT_EQ(session->timing().scale, 1.0);
    EXPECT_FALSE(stored(keys::subtitleOffsetFor(QStringLiteral("lesson"))).isValid());
    EXPECT_FALSE(stored(keys::subtitleScaleFor(QStringLiteral("lesson"))).isValid());
}

// nineCues gets speech that matches perfectly, so the number of cues is the only reason left to
// refuse.
INSTANTIATE_TEST_SUITE_P(
    Cues, Refusal,
    ::testing::Values(RefusalCase{"noAudio", 12, "noAudio", false, "视频没有声音，无法对齐字幕", true},
                      RefusalCase{"unreadable", 12, "unreadable", false, "无法读取视频的声音，字幕未改动", true},
                      RefusalCase{"nineCues", 9, "", true, "字幕不足 10 句，无法对齐", false},
                      RefusalCase{"noSpeech", 12, "", false, "视频里没有找到说话声，字幕未改动", true},
                      RefusalCase{"noCues", 0, "", false, "请先打开视频和它的字幕", false}),
    [](const auto& info) { return std::string(info.param.name); });

// Holds the host's answer, so that the alignment stays in progress while events, a tap and finally
// the cancel reach the page.
TEST_F(Alignment, TheProgressShowsAndCancelLeavesEverythingAsItWas) {
    const std::vector<Subtitle> cues = lessonCues();
    session->setCues(cues);
    hold = true;
    align();
    // The request has to have reached the host before progress is sent or cancelled, or there
    // would be nothing in `held` to answer.
    ASSERT_TRUE(runUntil([&] { return held.has_value(); }));
    EXPECT_TRUE(banner()->isVisible());
    EXPECT_EQ(banner()->text(), QStringLiteral("正在对齐字幕… 0%"));

    // Progress travels over an event channel of its own, apart from the pending method call, and
    // names its file by path. A fraction of 0.37 shows as 37%.
    tessa::EventSink(QString(speech::kEvents))
        .send(QVariantMap{{QString(speech::key::kPath), kVideo}, {QString(speech::key::kFraction), 0.37}});
    ASSERT_TRUE(runUntil([&] { return banner()->text() == QStringLiteral("正在对齐字幕… 37%"); }));
    // Progress of another file is not this alignment's.
    tessa::EventSink(QString(speech::kEvents))
        .send(QVariantMap{{QString(speech::key::kPath), QStringLiteral("/docs/other.MP4")},
                          {QString(speech::key::kFraction), 0.9}});
    // Gives the other file's 90% the chance to arrive; otherwise the text would be unchanged
    // merely because nothing had been handled yet.
    drainEvents();
    EXPECT_EQ(banner()->text(), QStringLiteral("正在对齐字幕… 37%"));
    // Nothing holds the window meanwhile: the loading overlay is not up, a tap on a cue plays it,
    // and the progress stays.
    EXPECT_FALSE(app::EasyLoading::instance()._container);
    // Cleared so that the seek counted below can only come from the tap.
    engineLog.clear();
    session->tap(cues[3]);
    ASSERT_TRUE(runUntil([&] { return count(QStringLiteral("seek ")) > 0; }));
    EXPECT_TRUE(banner()->isVisible());
    EXPECT_EQ(banner()->text(), QStringLiteral("正在对齐字幕… 37%"));

    banner()->cancelButton()->click();
    // The handler answers the held analysis with the cancelled error. Unlike the errors in the
    // refusals, this one must end without a message, since the user asked for it.
    ASSERT_TRUE(runUntil([&] { return calls.contains(QStringLiteral("cancel ")); }));
    drainEvents();
    EXPECT_FALSE(banner()->isVisible());
    EXPECT_EQ(message(), QString());
    EXPECT_EQ(session->timing().offset, 0ms);
    EXPECT_FALSE(stored(keys::subtitleOffsetFor(QStringLiteral("lesson"))).isValid());
    // A new alignment can start.
    hold = false;
    // `hold` is lowered first, or this analysis would wait as the first one did. The question can
    // appear only if the cancelled run no longer stands in the way of a new one.
    answerWith(speechFor(cues, milliseconds(-1240), 1.0));
    align();
    ASSERT_TRUE(runUntil([&] { return asked(); }));
}

// Reaches the alignment as a user would, through the context menu and the settings sheet, instead
// of calling the session.
TEST_F(Alignment, TheStudySettingsOfferIt) {
    session->setCues(lessonCues());
    answerWith(speechFor(lessonCues(), milliseconds(-1240), 1.0));
    // "学习设置…" in the video area's menu.
    QWidget* area = page->videoArea();
    const QPoint at = area->rect().center();
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, area->mapToGlobal(at));
    QApplication::sendEvent(area, &event);
    auto* menu = page->findChild<QMenu*>(QStringLiteral("videoAreaMenu"));
    ASSERT_NE(menu, nullptr);
    // Takes the entry by position, so the settings must stay the first action of this menu.
    menu->actions().front()->trigger();
    menu->close();
    ASSERT_TRUE(runUntil([&] { return window->findChild<app::StudySettingsSheet*>() != nullptr; }));
    // The sheet has to be closed by the time click() returns, because the next check does not
    // wait.
    window->findChild<app::StudySettingsSheet*>()->alignButton()->click();
    // The sheet makes way for the bar.
    EXPECT_EQ(topRoute(), nullptr);
    ASSERT_TRUE(runUntil([&] { return asked(); }));
}

}  // namespace
}  // namespace cue_testing
