// "定位", the number dialog and the long press on a cue; keyboard modality of a dialog.
#include <tessa/engine/unawaited.h>

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>

#include "cue_fixture.h"

namespace cue_testing {
namespace {

// Sends a full key stroke straight to the widget, press then release, with no event loop turn
// between. The widget must therefore outlive the press, even one that closes its dialog.
void sendKey(QWidget* to, int key, const QString& text = {}) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(to, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(to, &release);
}

// Each character goes out with key code 0, since a QLineEdit inserts the event's text and not its
// code. The input's handlers run once per character, as with real typing.
void typeText(QWidget* to, const QString& text) {
    for (const QChar c : text) sendKey(to, 0, QString(c));
}

class Navigation : public CueTest {
protected:
    // 30 cues numbered 1 … 30 with duplicated 5s at positions 4 and 6, in the page's list.
    void showCues() {
        std::vector<Subtitle> cues;
        // Row i carries number i + 1, except row 6, which repeats 5. So 12 is on row 11, and no
        // cue has the number 7.
        for (int i = 0; i < 30; ++i) cues.emplace_back(i == 6 ? 5 : i + 1, 0us, 0us, QStringLiteral("line %1").arg(i));
        session->setCues(cues);
        ASSERT_TRUE(page->listScroller.hasClients());
        list = cueList();
        // The list's extent settles once the page is laid out.
        int extent = -1;
        // The extent has settled once two polls in a row read the same positive maximum. Starting
        // from -1 keeps the first poll from passing.
        ASSERT_TRUE(runUntil([&] {
            const int now = list->verticalScrollBar()->maximum();
            const bool still = now > 0 && now == extent;
            extent = now;
            return still;
        }));
    }
    double offset() const { return page->listScroller.offset(); }
    // The offset that shows the list's end.
    double endOffset() const { return list->verticalScrollBar()->maximum(); }
    // Set by showCues(), which has to run before endOffset() is used.
    QPointer<QAbstractScrollArea> list;

    QLineEdit* dialogInput() const {
        toolkit::Route* route = topRoute();
        return route ? route->findChild<QLineEdit*>() : nullptr;
    }
    QPushButton* dialogButton(const QString& text) const {
        toolkit::Route* route = topRoute();
        if (!route) return nullptr;
        for (QPushButton* b : route->findChildren<QPushButton*>())
            if (b->text() == text) return b;
        return nullptr;
    }
    // Hides the fixture's message() and reads the label of the window's current message; empty
    // while none is shown.
    QString message() const {
        QWidget* m = window->currentMessage();
        QLabel* label = m ? m->findChild<QLabel*>() : nullptr;
        return label ? label->text() : QString();
    }
    // Keyboard focus belongs to the active window, so tests that check focus call this first. A
    // timeout is not reported here; it shows up in the later focus checks.
    void activate() {
        window->activateWindow();
        runUntil([&] { return window->isActiveWindow(); });
    }
};

// Offsets of the cases below that are not a row's.
constexpr double kStays = -1;  // the list does not move
// Both marks are negative, so they cannot be confused with a row's offset, which is 0 or more.
constexpr double kEnd = -2;    // the list's end

struct JumpCase {
    const char* name;
    QString text;
    double offset;
};

class JumpToItem : public Navigation, public ::testing::WithParamInterface<JumpCase> {};

TEST_P(JumpToItem, ScrollsTheFirstMatchingRowToTheTop) {
    showCues();
    // The start, 600, is none of the row offsets expected below (0, 360, 480), so a list that
    // stayed put differs from one that jumped.
    page->listScroller.jumpTo(600);
    page->_jumpToItem(GetParam().text);
    // The text is logged as it was given, even when it is empty or matches no cue.
    EXPECT_EQ(console, QStringList{GetParam().text});
    const double expected = GetParam().offset == kStays ? 600
                            : GetParam().offset == kEnd ? endOffset()
                                                        : GetParam().offset;
    // The list must be able to scroll beyond 360, or clamping at its end would spoil the offset of
    // the fourth row.
    EXPECT_LT(3 * 120, endOffset());
    EXPECT_EQ(offset(), expected);
}

// A row's offset is its position times 120: "4" is on row 3, so 360. "05" and " 5" do not count as
// 5 and go to the top like any unmatched text. "30" is on row 29, whose 3480 lies past the end, so
// the list stops there.
INSTANTIATE_TEST_SUITE_P(Texts, JumpToItem,
                         ::testing::Values(JumpCase{"firstRow", "1", 0}, JumpCase{"fourthRow", "4", 3 * 120},
                                           JumpCase{"duplicateFirstWins", "5", 4 * 120},
                                           JumpCase{"leadingZero", "05", 0}, JumpCase{"leadingSpace", " 5", 0},
                                           JumpCase{"notANumber", "abc", 0}, JumpCase{"beyondTheLastCue", "999", 0},
                                           JumpCase{"lastRowClampedToTheEnd", "30", kEnd},
                                           JumpCase{"emptyMovesNothing", "", kStays}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Navigation, JumpWithoutCuesMovesNothing) {
    page->_jumpToItem(QStringLiteral("5"));
    EXPECT_EQ(console, QStringList{"5"});
    EXPECT_EQ(page->listScroller.offset(), 0);
}

// One stored record and what the button makes of it: the line logged and the offset reached.
struct LocateCase {
    const char* name;
    QString clickKey;  // the lesson's name; empty: none
    QString recordKey;
    qint64 recorded;
    QStringList console;
    double offset;
};

class Locate : public Navigation, public ::testing::WithParamInterface<LocateCase> {};

TEST_P(Locate, JumpsToTheRememberedCueOrSaysThereIsNone) {
    const LocateCase c = GetParam();
    showCues();
    // The lesson named at the last run, as the restore at start hands it over.
    if (!c.clickKey.isEmpty()) session->restore(c.clickKey);
    // Awaited so that the record is in the store before the click reads it. SetUp removes these
    // keys, so no other case's record is left over.
    if (!c.recordKey.isEmpty()) await(ZelPreferenceDBManager::saveData(c.recordKey, c.recorded));
    // 240 is neither the top nor a recorded cue's row, so it shows that a case without a record
    // leaves the list alone.
    page->listScroller.jumpTo(240);
    page->button(1)->click();  // "定位"
    ASSERT_TRUE(runUntil([&] { return !console.isEmpty(); }));
    drainEvents();
    EXPECT_EQ(console, c.console);
    EXPECT_EQ(offset(), c.offset);
    EXPECT_EQ(count(QStringLiteral("seek")), 0);  // nothing plays
}

// The record's key is "click_key_" and the lesson's name, or "null" without one. A recorded 12 is
// found on row 11, offset 1320; a recorded 77 matches no cue and goes to the top.
INSTANTIATE_TEST_SUITE_P(
    Records, Locate,
    ::testing::Values(LocateCase{"nothingStored", "", "", 0, {"无记录"}, 240},
                      LocateCase{"noNameUsesNull", "", "click_key_null", 12, {"12"}, 11 * 120},
                      LocateCase{"byTheStoredName", "lesson", "click_key_lesson", 5, {"5"}, 4 * 120},
                      LocateCase{"otherNamesRecordIsNotRead", "lesson", "click_key_null", 9, {"无记录"}, 240},
                      LocateCase{"recordOfAMissingCueGoesToTop", "lesson", "click_key_lesson", 77, {"77"}, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// The record comes from a real tap here, not from the store directly. Row 20 holds number 21, so
// 21 is logged and the offset is 20 * 120 = 2400.
TEST_F(Navigation, LocateAfterATapBringsThatCueToTheTop) {
    openVideo();
    showCues();
    session->tap(session->cues()[20]);
    ASSERT_TRUE(runUntil([&] { return count(QStringLiteral("seek")) == 1; }));
    page->button(1)->click();  // "定位"
    ASSERT_TRUE(runUntil([&] { return !console.isEmpty(); }));
    EXPECT_EQ(console, QStringList{"21"});
    EXPECT_EQ(offset(), 20 * 120);
}

struct DialogCase {
    const char* name;
    QString typed;
    bool byReturn;  // Return in the input instead of "确定"
    bool staysOpen;
    QString message;
    QStringList console;
    double offset;
};

class NumberDialog : public Navigation, public ::testing::WithParamInterface<DialogCase> {};

TEST_P(NumberDialog, ConfirmsAndJumps) {
    const DialogCase c = GetParam();
    showCues();
    activate();
    page->button(0)->click();  // "搜索"
    toolkit::Route* dialog = topRoute();
    ASSERT_NE(dialog, nullptr);
    QLineEdit* input = dialogInput();
    ASSERT_NE(input, nullptr);
    EXPECT_EQ(input->placeholderText(), QStringLiteral("请输入索引号"));
    EXPECT_TRUE(input->hasFocus());
    typeText(input, c.typed);
    // The page follows the input with each key stroke, before anything is confirmed.
    EXPECT_EQ(page->indexInput, c.typed);
    if (c.byReturn)
        sendKey(input, Qt::Key_Return);
    else
        dialogButton(QStringLiteral("确定"))->click();
    // A confirmed dialog is checked for closing, not for being gone, as its route still exists at
    // this point.
    EXPECT_EQ(dialog->isClosing(), !c.staysOpen);
    EXPECT_EQ(message(), c.message);
    EXPECT_EQ(console, c.console);
    EXPECT_EQ(offset(), c.offset);
}

// A confirmed number logs two lines, the dialog's own and the one from _jumpToItem. The list
// starts at 0, so where 0 is expected it is the console that tells a jump to the top from no jump
// at all.
INSTANTIATE_TEST_SUITE_P(
    Inputs, NumberDialog,
    ::testing::Values(DialogCase{"number", "5", false, false, "", {"输入的数字: 5", "5"}, 4 * 120},
                      DialogCase{"returnActsAsConfirm", "12", true, false, "", {"输入的数字: 12", "12"}, 11 * 120},
                      DialogCase{"emptyStaysOpen", "", false, true, "请输入数字", {}, 0},
                      DialogCase{"emptyByReturn", "", true, true, "请输入数字", {}, 0},
                      DialogCase{"leadingZeroGoesToTop", "05", false, false, "", {"输入的数字: 05", "05"}, 0},
                      DialogCase{"lettersGoToTop", "abc", false, false, "", {"输入的数字: abc", "abc"}, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Navigation, TheDialogKeepsItsTextAndCancelKeepsTheList) {
    showCues();
    activate();
    page->listScroller.jumpTo(360);
    page->button(0)->click();  // "搜索"
    typeText(dialogInput(), QStringLiteral("72"));
    // Leaves "7", a number no cue has. A jump by mistake would go to the top, so the 360 checked
    // below proves that none happened.
    sendKey(dialogInput(), Qt::Key_Backspace);
    EXPECT_FALSE(page->inputIsEmpty);
    // "取消" closes without a jump.
    toolkit::Route* first = topRoute();
    dialogButton(QStringLiteral("取消"))->click();
    EXPECT_TRUE(first->isClosing());
    EXPECT_TRUE(console.isEmpty());
    EXPECT_EQ(offset(), 360);
    // Reopened, it shows the text typed last; Escape closes it like "取消".
    page->button(0)->click();  // "搜索"
    ASSERT_NE(dialogInput(), nullptr);
    // The text outlives the cancelled dialog because the page holds it in indexInput, not the
    // input itself.
    EXPECT_EQ(dialogInput()->text(), QStringLiteral("7"));
    toolkit::Route* second = topRoute();
    sendKey(dialogInput(), Qt::Key_Escape);
    EXPECT_TRUE(second->isClosing());
    EXPECT_TRUE(console.isEmpty());
    EXPECT_EQ(offset(), 360);
    EXPECT_EQ(page->indexInput, QStringLiteral("7"));
}

// Tab and Shift+Tab cycle among the dialog's own controls; the page's buttons behind the barrier
// never take the focus.
TEST_F(Navigation, TabStaysInsideTheDialog) {
    activate();
    page->button(0)->click();  // "搜索"
    toolkit::Route* dialog = topRoute();
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(runUntil([&] { return QApplication::focusWidget() != nullptr; }));
    QSet<QWidget*> visited;
    // Four steps forward, then four back, with the focus checked before each key. Four steps are
    // enough to wrap around the input and two buttons.
    for (int i = 0; i < 8; ++i) {
        QWidget* focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr);
        ASSERT_TRUE(dialog->isAncestorOf(focus)) << i << " " << focus->metaObject()->className();
        visited.insert(focus);
        sendKey(focus, i < 4 ? Qt::Key_Tab : Qt::Key_Backtab);
    }
    EXPECT_GE(visited.size(), 3);  // the input and both buttons were reached
    for (int i = 0; i < 4; ++i) EXPECT_FALSE(visited.contains(page->button(i)));
}

TEST_F(Navigation, ALongPressCopiesTheCueText) {
    struct Case {
        QString text;
    };
    // Plain text, text that looks like markup, and text with a line break must all reach the
    // clipboard unchanged.
    for (const Case& c : {Case{"Hi"}, Case{"a < b and c > d <img src=x>"}, Case{"两行\n字幕"}}) {
        // Emptied on each pass, or the wait below would end at once on the previous case's copy.
        clipboard.clear();
        session->setCues({Subtitle(3, 0us, 1s, c.text)});
        app::CueListView* rows = cueList();
        ASSERT_NE(rows, nullptr);
        // The row has no rectangle until the list is laid out, and the press needs its centre.
        ASSERT_TRUE(runUntil([&] { return !rows->visualRect(rows->cueModel()->index(0)).isEmpty(); }));
        // The row held down until it counts as a long press, then let go.
        const QPoint at = rows->visualRect(rows->cueModel()->index(0)).center();
        const QPoint global = rows->viewport()->mapToGlobal(at);
        QMouseEvent press(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(rows->viewport(), &press);
        // The copy has to arrive while the button is still down; releasing earlier would not be a
        // long press.
        ASSERT_TRUE(runUntil([&] { return !clipboard.isEmpty(); }));
        QMouseEvent release(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(rows->viewport(), &release);
        EXPECT_EQ(clipboard, QStringList{c.text});
        EXPECT_EQ(message(), QStringLiteral("已复制到剪贴板: \n ") + c.text);
        QLabel* label = window->currentMessage()->findChild<QLabel*>();
        // As plain text the label shows "<img src=x>" literally instead of rendering it as rich
        // text.
        EXPECT_EQ(label->textFormat(), Qt::PlainText);
    }
}

}  // namespace
}  // namespace cue_testing
