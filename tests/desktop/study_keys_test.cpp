// Keyboard study: the key table, the keys acting as the page's own controls, and the keys doing
// nothing while a dialog, a sheet, a text input or the loading overlay has them.
#include "widget/study_keys.h"

#include <toolkit/dialog.h>

#include <QAction>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QTest>

#include "import/import_fixture.h"
#include "study/study_session.h"
#include "study/study_settings.h"
#include "widget/cue_list.h"
#include "widget/study_settings_sheet.h"

namespace {

using app::PageAction;
using import_test::ImportFixture;

// One row: a key with its modifiers and the action studyKeyAction() must give for it. The name
// becomes part of the test's name, so it holds only letters and digits and is not used twice in a
// suite.
struct KeyCase {
    const char* name;
    int key;
    Qt::KeyboardModifiers modifiers;
    // std::nullopt stands for a key that asks for nothing. HeldStudyKey dereferences this, so its
    // rows must have an action.
    std::optional<PageAction> action;
};

class StudyKeyTable : public ::testing::TestWithParam<KeyCase> {};

// Checks the mapping alone: the event is handed straight to the function, with no widget, focus or
// earlier key press playing a part.
TEST_P(StudyKeyTable, MapsTheKeyToItsAction) {
    const KeyCase& c = GetParam();
    const QKeyEvent event(QEvent::KeyPress, c.key, c.modifiers);
    EXPECT_EQ(app::studyKeyAction(event), c.action);
}

// The keys of the table, each with what it asks for.
const std::vector<KeyCase> kStudyKeys{
    {"Space", Qt::Key_Space, Qt::NoModifier, PageAction::playPause},
    {"Left", Qt::Key_Left, Qt::NoModifier, PageAction::previousCue},
    {"Right", Qt::Key_Right, Qt::NoModifier, PageAction::nextCue},
    {"Down", Qt::Key_Down, Qt::NoModifier, PageAction::replayCue},
    {"R", Qt::Key_R, Qt::NoModifier, PageAction::replayCue},
    {"CtrlF", Qt::Key_F, Qt::ControlModifier, PageAction::search},
    {"CtrlL", Qt::Key_L, Qt::ControlModifier, PageAction::locate},
    {"CtrlO", Qt::Key_O, Qt::ControlModifier, PageAction::import},
    {"BracketRight", Qt::Key_BracketRight, Qt::NoModifier, PageAction::subtitlesLater},
    {"BracketLeft", Qt::Key_BracketLeft, Qt::NoModifier, PageAction::subtitlesEarlier},
    {"ShiftBracketRight", Qt::Key_BracketRight, Qt::ShiftModifier, PageAction::subtitlesMuchLater},
    {"ShiftBraceRight", Qt::Key_BraceRight, Qt::ShiftModifier, PageAction::subtitlesMuchLater},
    {"ShiftBracketLeft", Qt::Key_BracketLeft, Qt::ShiftModifier, PageAction::subtitlesMuchEarlier},
    {"ShiftBraceLeft", Qt::Key_BraceLeft, Qt::ShiftModifier, PageAction::subtitlesMuchEarlier},
    {"Backslash", Qt::Key_Backslash, Qt::NoModifier, PageAction::subtitlesInPlace},
    {"CtrlComma", Qt::Key_Comma, Qt::ControlModifier, PageAction::studySettings},
    {"A", Qt::Key_A, Qt::NoModifier, PageAction::alignSubtitles},
};

// The table's keys and their near misses.
std::vector<KeyCase> keysAndNearMisses() {
    // A copy, so that the near misses stay out of kStudyKeys, which HeldStudyKey also runs
    // through.
    std::vector<KeyCase> cases = kStudyKeys;
    // KeypadLeft still maps, since the keypad flag must not count as a modifier. The others differ
    // from a table key by a modifier, or are a plain key with no action: R replays, but Ctrl+R
    // must do nothing.
    cases.insert(
        cases.end(),
        {KeyCase{"KeypadLeft", Qt::Key_Left, Qt::KeypadModifier, PageAction::previousCue},
         KeyCase{"Up", Qt::Key_Up, Qt::NoModifier, std::nullopt}, KeyCase{"F", Qt::Key_F, Qt::NoModifier, std::nullopt},
         KeyCase{"ShiftSpace", Qt::Key_Space, Qt::ShiftModifier, std::nullopt},
         KeyCase{"CtrlR", Qt::Key_R, Qt::ControlModifier, std::nullopt},
         KeyCase{"CtrlShiftO", Qt::Key_O, Qt::ControlModifier | Qt::ShiftModifier, std::nullopt},
         KeyCase{"CtrlBracketRight", Qt::Key_BracketRight, Qt::ControlModifier, std::nullopt},
         KeyCase{"ShiftBackslash", Qt::Key_Backslash, Qt::ShiftModifier, std::nullopt},
         KeyCase{"Comma", Qt::Key_Comma, Qt::NoModifier, std::nullopt},
         KeyCase{"CtrlShiftComma", Qt::Key_Comma, Qt::ControlModifier | Qt::ShiftModifier, std::nullopt},
         KeyCase{"CtrlA", Qt::Key_A, Qt::ControlModifier, std::nullopt},
         KeyCase{"ShiftA", Qt::Key_A, Qt::ShiftModifier, std::nullopt}});
    return cases;
}

// The last argument turns the row's name into the test's suffix, as in
// Keys/StudyKeyTable.MapsTheKeyToItsAction/CtrlF, which lets one row be run by itself.
INSTANTIATE_TEST_SUITE_P(Keys, StudyKeyTable, ::testing::ValuesIn(keysAndNearMisses()),
                         [](const auto& info) { return std::string(info.param.name); });

// A key held down acts once, however the window system sends its repeats; let go and pressed
// again, it acts again.
class HeldStudyKey : public ::testing::TestWithParam<KeyCase> {};

// Sends one key through presses, repeats and releases to a bare page and counts the actions after
// each event, so a failure names the step at which the count went wrong.
TEST_P(HeldStudyKey, ActsOnceWhileHeld) {
    const KeyCase& c = GetParam();
    QWidget page;
    page.resize(200, 200);
    std::vector<PageAction> acted;
    new app::StudyKeys(&page, [&](PageAction action) { acted.push_back(action); });
    page.show();
    page.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&page));

    // One event and the total number of actions expected once it has been handled. The total runs
    // on from step to step, so the steps depend on their order.
    struct Step {
        const char* what;
        QEvent::Type type;
        quint64 timestamp;  // the window system's time, in milliseconds
        bool autoRepeat;
        std::size_t actedAfter;
        int otherKey = 0;  // the event is of this key instead
    };
    // Unmarked repeats are told by their times. The release and press at 1580 share a time, so the
    // key is still held and the count stays 1. The release at 2480 and the press at 2481 differ by
    // a millisecond, so that press is a new one and the count goes to 3. The release at 3000 is of
    // another key and must not make the press at 3000 look like a repeat.
    const Step steps[] = {
        {"pressed", QEvent::KeyPress, 1000, false, 1},
        {"a repeat marked as one, without a release", QEvent::KeyPress, 1500, true, 1},
        {"the release of a marked repeat pair", QEvent::KeyRelease, 1540, true, 1},
        {"the press of a marked repeat pair", QEvent::KeyPress, 1540, true, 1},
        {"the release of an unmarked repeat pair", QEvent::KeyRelease, 1580, false, 1},
        {"the press of an unmarked repeat pair", QEvent::KeyPress, 1580, false, 1},
        {"let go", QEvent::KeyRelease, 1620, false, 1},
        {"pressed again", QEvent::KeyPress, 2400, false, 2},
        {"let go again", QEvent::KeyRelease, 2480, false, 2},
        {"pressed a third time soon after", QEvent::KeyPress, 2481, false, 3},
        {"let go a third time", QEvent::KeyRelease, 2600, false, 3},
        {"another key let go", QEvent::KeyRelease, 3000, false, 3, Qt::Key_Up},
        {"pressed at that same time", QEvent::KeyPress, 3000, false, 4},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        // An otherKey of 0 means the row's own key. Key_Up serves as the other key because it has
        // no action of its own.
        QKeyEvent event(step.type, step.otherKey ? step.otherKey : c.key, c.modifiers, QString(), step.autoRepeat);
        event.setTimestamp(step.timestamp);
        // sendEvent() returns after the event has been handled, so the count can be checked at
        // once without waiting.
        QApplication::sendEvent(&page, &event);
        EXPECT_EQ(acted.size(), step.actedAfter);
    }
    // The count alone would not notice a wrong action, so the whole record is compared with as
    // many copies of the row's action.
    EXPECT_EQ(acted, std::vector<PageAction>(acted.size(), *c.action));
}

// Runs over kStudyKeys without the near misses: a key with no action has nothing to do once, and
// the test reads *c.action.
INSTANTIATE_TEST_SUITE_P(Keys, HeldStudyKey, ::testing::ValuesIn(kStudyKeys),
                         [](const auto& info) { return std::string(info.param.name); });

// Three cues numbered 7, 8 and 9 of "Lesson", whose video is the current one.
class StudyKeys : public ImportFixture {
protected:
    // Where the number of the cue tapped last is stored for this lesson; the ending is the
    // lesson's name that SetUp() stores under clickKey.
    const QString cueKey = QStringLiteral("click_key_Lesson");
    // The study settings and the lesson's subtitle offset: every test starts from none.
    const QStringList kStudyKeysInStore{
        app::study_setting_keys::playsPerTap,    app::study_setting_keys::pauseBetweenMs,
        app::study_setting_keys::speedPercent,   app::study_setting_keys::slowEveryPlay,
        app::study_setting_keys::stopAtEveryCue, app::study_setting_keys::subtitleOffsetFor(QStringLiteral("Lesson"))};

    // The store is put in order before the page opens, because the page reads it at its start.
    // Values left by an earlier test would otherwise be taken in as this lesson's own.
    void SetUp() override {
        ImportFixture::SetUp();
        store(app::preference_keys::clickKey, QStringLiteral("Lesson"));
        testing_support::finish(app::ZelPreferenceDBManager::removeData(cueKey));
        for (const QString& key : kStudyKeysInStore)
            testing_support::finish(app::ZelPreferenceDBManager::removeData(key));
        openPage();
        // The restore at start has read the lesson's name (its video is not there).
        ASSERT_TRUE(testing_support::runUntil([&] { return consoleHas("老哥没点击过"); }));
        // Without an active window QApplication::focusWidget() is null, and press() could not find
        // a text input that has the focus.
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        // The cues are given to the session directly, so no subtitle file is needed. Their numbers
        // start at 7, which keeps a stored cue number distinct from a row's index.
        session().setCues({app::Subtitle(7, std::chrono::seconds(1), std::chrono::seconds(2), "seven"),
                           app::Subtitle(8, std::chrono::seconds(3), std::chrono::seconds(4), "eight"),
                           app::Subtitle(9, std::chrono::seconds(5), std::chrono::seconds(6), "nine")});
    }

    // The open lesson the page draws.
    app::StudySession& session() const { return *window->findChild<app::StudySession*>(); }

    // Sends the key where a real one would go: to the widget with the focus, or to the window if
    // there is none. A focused text input therefore gets the key first.
    void press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : window.get();
        QTest::keyClick(target, Qt::Key(key), modifiers);
    }
    // Reads 0 when nothing is stored. Tests that must tell a missing number from a stored one
    // check isValid() on the stored value instead.
    qint64 lastCue() { return stored(cueKey, qint64(0)).toLongLong(); }
    toolkit::Navigator* navigator() const { return toolkit::Navigator::of(page); }
    // Before asserting that a key did nothing: lets whatever it might have started (two store
    // reads and a write, each a later turn) run to its end.
    void drain() { testing_support::drainEvents(); }
};

// Each press that moves is followed by a wait for its number in the store, since the next press
// starts from the number stored there.
TEST_F(StudyKeys, RightLeftAndDownPlayTheCuesAroundTheOneTappedLast) {
    // Nothing tapped yet: Left and Down have nothing to go from, Right starts at the first cue.
    press(Qt::Key_Left);
    press(Qt::Key_Down);
    drain();
    // Checked after drain(): right after the press the store would be empty even if a write were
    // on its way.
    EXPECT_FALSE(stored(cueKey, qint64(0)).isValid());
    press(Qt::Key_Right);
    EXPECT_TRUE(testing_support::runUntil([&] { return lastCue() == 7; }));
    press(Qt::Key_Right);
    EXPECT_TRUE(testing_support::runUntil([&] { return lastCue() == 8; }));
    press(Qt::Key_Right);
    EXPECT_TRUE(testing_support::runUntil([&] { return lastCue() == 9; }));
    // At the end nothing happens; Down plays the same cue again.
    press(Qt::Key_Right);
    press(Qt::Key_Down);
    drain();
    EXPECT_EQ(lastCue(), 9);
    press(Qt::Key_Left);
    EXPECT_TRUE(testing_support::runUntil([&] { return lastCue() == 8; }));
}

// Cue 7 is the lowest, so there is nothing before it. Wrapping round to the end would show as 9.
TEST_F(StudyKeys, LeftOnTheFirstCueDoesNothing) {
    store(cueKey, qint64(7));
    press(Qt::Key_Left);
    drain();
    EXPECT_EQ(lastCue(), 7);
}

// The offset keys move the open lesson's cues and store where they stand under its name.
TEST_F(StudyKeys, BracketsAndBackslashMoveTheLessonsCues) {
    const QString key = app::study_setting_keys::subtitleOffsetFor(QStringLiteral("Lesson"));
    // One large step later and one small step earlier leave 900 ms, so the two keys must move the
    // cues by different amounts.
    press(Qt::Key_BracketRight, Qt::ShiftModifier);
    press(Qt::Key_BracketLeft);
    // The session changes within the key press and is checked at once; the store follows later and
    // is waited for.
    EXPECT_EQ(session().timing().offset, std::chrono::milliseconds(900));
    EXPECT_TRUE(testing_support::runUntil([&] { return stored(key, qint64(0)).toLongLong() == 900; }));
    // Going back to place stores a 0 and does not merely leave the entry empty. A missing entry
    // also reads as 0, hence the isValid() check in the wait.
    press(Qt::Key_Backslash);
    EXPECT_EQ(session().timing().offset, std::chrono::milliseconds(0));
    EXPECT_TRUE(testing_support::runUntil(
        [&] { return stored(key, qint64(0)).isValid() && stored(key, qint64(0)).toLongLong() == 0; }));
}

// Locate comes first because an open sheet keeps the study keys from acting. With no cue tapped
// yet, it can only report that there is no record.
TEST_F(StudyKeys, ControlKeysOpenTheImportSheetAndRunLocate) {
    press(Qt::Key_L, Qt::ControlModifier);
    EXPECT_TRUE(testing_support::runUntil([&] { return consoleHas("无记录"); }));
    press(Qt::Key_O, Qt::ControlModifier);
    EXPECT_TRUE(navigator()->canPop());
}

// Lays each cover over the page in turn, presses the same five keys, checks that nothing came of
// them, and clears the cover away for the next.
TEST_F(StudyKeys, DoNothingUnderADialogASheetATextInputOrTheLoadingOverlay) {
    const std::vector<std::pair<const char*, std::function<void()>>> covers{
        {"dialog",
         [&] {
             toolkit::showDialog(page, toolkit::DialogOptions{QStringLiteral("提示"), 16, nullptr, {}, true});
         }},
        {"sheet", [&] { page->_showImportSheet(); }},
        {"text input",
         [&] {
             // The input belongs to the page and is found and deleted there at the end of the
             // round.
             auto* input = new QLineEdit(page);
             input->show();
             input->setFocus();
         }},
        {"loading overlay", [&] { app::EasyLoading::show(); }},
    };
    for (const auto& [name, cover] : covers) {
        SCOPED_TRACE(name);
        cover();
        testing_support::drainEvents();
        // Counted after the cover is up, because the dialog and the sheet are routes themselves;
        // only a further route would mean that a key got through.
        const std::size_t routes = navigator()->routes().size();
        console.clear();
        press(Qt::Key_Right);
        press(Qt::Key_L, Qt::ControlModifier);
        press(Qt::Key_O, Qt::ControlModifier);
        press(Qt::Key_Comma, Qt::ControlModifier);
        press(Qt::Key_BracketRight);
        drain();
        // Every key has its own trace: Right would store a cue, the bracket would move the offset,
        // Ctrl+L would print a line, and Ctrl+O and Ctrl+comma would each push a route.
        EXPECT_FALSE(stored(cueKey, qint64(0)).isValid());
        EXPECT_EQ(session().timing().offset, std::chrono::milliseconds(0));
        EXPECT_FALSE(consoleHas("无记录"));
        EXPECT_EQ(navigator()->routes().size(), routes);
        // Take the cover away again.
        while (navigator()->pop()) {
        }
        // The clearing up is the same for each cover, whichever it was: where there is no text
        // input, findChild() gives null and delete does nothing.
        app::EasyLoading::dismiss(false);
        delete page->findChild<QLineEdit*>();
        // Closing takes some turns of the event loop. Going on before the overlay and the routes
        // are gone would let one cover hide a fault in the next round.
        testing_support::runUntil([&] { return overlayGone() && !navigator()->canPop(); }, 2000);
    }
}

// The study settings sheet ----------------------------------------------------------------------

TEST_F(StudyKeys, CtrlCommaOpensTheStudySettingsSheet) {
    press(Qt::Key_Comma, Qt::ControlModifier);
    EXPECT_TRUE(navigator()->canPop());
    EXPECT_NE(window->findChild<app::StudySettingsSheet*>(), nullptr);
}

TEST_F(StudyKeys, TheVideoAreasMenuOpensTheStudySettingsSheet) {
    QWidget* area = page->videoArea();
    ASSERT_NE(area, nullptr);
    const QPoint at = area->rect().center();
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, area->mapToGlobal(at));
    // The handler must open the menu without waiting for it to close. A menu run with exec() would
    // hold sendEvent() here, and the lines that choose its entry would not be reached.
    QApplication::sendEvent(area, &event);
    auto* menu = page->findChild<QMenu*>(QStringLiteral("videoAreaMenu"));
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(menu->actions().size(), 1);
    EXPECT_EQ(menu->actions().front()->text(), QStringLiteral("学习设置…"));
    menu->actions().front()->trigger();
    // trigger() runs the action but does not close the menu as a click would, so it is closed by
    // hand.
    menu->close();
    EXPECT_TRUE(navigator()->canPop());
    EXPECT_NE(window->findChild<app::StudySettingsSheet*>(), nullptr);
}

TEST_F(StudyKeys, ARightClickOnTheCueListOpensNoMenu) {
    QAbstractScrollArea* list = window->findChild<app::CueListView*>();
    ASSERT_NE(list, nullptr);
    const QPoint at = list->viewport()->rect().center();
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, list->viewport()->mapToGlobal(at));
    // Sent to the viewport, which is the widget under the mouse in a scroll area. An event it does
    // not accept goes on to its parents, so a handler further up would show here as well.
    QApplication::sendEvent(list->viewport(), &event);
    EXPECT_EQ(page->findChild<QMenu*>(QStringLiteral("videoAreaMenu")), nullptr);
}

// Clicks on one row of the sheet and what must come of them, counted from the defaults: 3 plays,
// no pause, full speed, slow on the first play only, no stop at every cue.
struct SheetCase {
    const char* name;
    app::StudySettingsSheet::Row row;
    bool more;   // + (or the switch) rather than −
    int clicks;  // in a row
    QString shown;
    QString key;
    // Switches and two-way choices are stored as the numbers 0 and 1, so one type serves all the
    // rows.
    qint64 stored;
};

class StudySettingsSheetChanges : public StudyKeys, public ::testing::WithParamInterface<SheetCase> {};

// Each press changes the value within its range, shows it and stores it at once.
TEST_P(StudySettingsSheetChanges, AreShownAndStored) {
    const SheetCase& c = GetParam();
    press(Qt::Key_Comma, Qt::ControlModifier);
    auto* sheet = window->findChild<app::StudySettingsSheet*>();
    ASSERT_NE(sheet, nullptr);
    // The rows with two values have their one button under more(), and a second click on it goes
    // back to the first value.
    QAbstractButton* button = c.more ? sheet->more(c.row) : sheet->less(c.row);
    ASSERT_NE(button, nullptr);
    for (int i = 0; i < c.clicks; ++i) button->click();
    EXPECT_EQ(sheet->valueText(c.row), c.shown);
    EXPECT_TRUE(testing_support::runUntil([&] { return stored(c.key, qint64(0)) == QVariant(c.stored); }));
    // The session, the sheet and a fresh load from the store must agree in all the settings, so a
    // click that also disturbed another row would be noticed if it reached only one of them.
    EXPECT_EQ(session().settings(), sheet->settings());
    EXPECT_EQ(testing_support::await(app::StudySettings::load()), sheet->settings());
}

using Row = app::StudySettingsSheet::Row;
namespace study_keys = app::study_setting_keys;

// Several rows run past an end of the range. 12 clicks from 3 plays would give 15 and stop at 10;
// 40 steps of 100 ms would give 4000 and stop at 3000; 5 steps of 5 % from 100 give 75, and 20
// steps stop at 50.
INSTANTIATE_TEST_SUITE_P(
    Keys, StudySettingsSheetChanges,
    ::testing::Values(
        SheetCase{"onePlayMore", Row::playsPerTap, true, 1, "4 遍", study_keys::playsPerTap, 4},
        SheetCase{"playsUpToTen", Row::playsPerTap, true, 12, "10 遍", study_keys::playsPerTap, 10},
        SheetCase{"playsDownToOne", Row::playsPerTap, false, 5, "1 遍", study_keys::playsPerTap, 1},
        SheetCase{"aPause", Row::pauseBetweenPlays, true, 3, "0.3 秒", study_keys::pauseBetweenMs, 300},
        SheetCase{"pauseUpToThree", Row::pauseBetweenPlays, true, 40, "3.0 秒", study_keys::pauseBetweenMs, 3000},
        SheetCase{"noPauseBelowZero", Row::pauseBetweenPlays, false, 1, "0.0 秒", study_keys::pauseBetweenMs, 0},
        SheetCase{"slower", Row::speed, false, 5, "0.75×", study_keys::speedPercent, 75},
        SheetCase{"downToHalf", Row::speed, false, 20, "0.5×", study_keys::speedPercent, 50},
        SheetCase{"notFaster", Row::speed, true, 1, "1×", study_keys::speedPercent, 100},
        SheetCase{"slowEveryPlay", Row::slowPlays, true, 1, "每一遍", study_keys::slowEveryPlay, 1},
        SheetCase{"slowFirstAgain", Row::slowPlays, true, 2, "仅第一遍", study_keys::slowEveryPlay, 0},
        SheetCase{"stopOn", Row::stopAtEveryCue, true, 1, "开", study_keys::stopAtEveryCue, 1},
        SheetCase{"stopOff", Row::stopAtEveryCue, true, 2, "关", study_keys::stopAtEveryCue, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// SetUp() has already opened a page with the defaults, so the values are stored first and the page
// is then closed and opened anew to read them.
TEST_F(StudyKeys, TheSheetShowsTheSettingsInForce) {
    store(app::study_setting_keys::speedPercent, qint64(80));
    store(app::study_setting_keys::stopAtEveryCue, qint64(1));
    // Taken in at the page's start.
    window.reset();
    openPage();
    // The settings arrive some turns after the page opens. Opening the sheet before that could
    // show the defaults; session() looks the session up afresh, so it finds the new window's one.
    ASSERT_TRUE(testing_support::runUntil([&] { return session().settings().speedPercent == 80; }));
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    press(Qt::Key_Comma, Qt::ControlModifier);
    auto* sheet = window->findChild<app::StudySettingsSheet*>();
    ASSERT_NE(sheet, nullptr);
    // Plays, pause and slow plays were not stored and show their defaults. The speed of 80 is
    // written 0.8× without a closing zero, where 75 needs both digits.
    EXPECT_EQ(sheet->valueText(Row::playsPerTap), QStringLiteral("3 遍"));
    EXPECT_EQ(sheet->valueText(Row::pauseBetweenPlays), QStringLiteral("0.0 秒"));
    EXPECT_EQ(sheet->valueText(Row::speed), QStringLiteral("0.8×"));
    EXPECT_EQ(sheet->valueText(Row::slowPlays), QStringLiteral("仅第一遍"));
    EXPECT_EQ(sheet->valueText(Row::stopAtEveryCue), QStringLiteral("开"));
}

}  // namespace
