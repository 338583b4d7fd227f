// Keyboard study: the key table, the keys acting as the page's own controls, and the keys doing
// nothing while a dialog, a sheet, a text input or the loading overlay has them.
#include "widget/study_keys.h"

#include <toolkit/dialog.h>

#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>

#include "import/import_fixture.h"

namespace {

using app::StudyKey;
using import_test::ImportFixture;

struct KeyCase {
    const char* name;
    int key;
    Qt::KeyboardModifiers modifiers;
    std::optional<StudyKey> action;
};

class StudyKeyTable : public ::testing::TestWithParam<KeyCase> {};

TEST_P(StudyKeyTable, MapsTheKeyToItsAction) {
    const KeyCase& c = GetParam();
    const QKeyEvent event(QEvent::KeyPress, c.key, c.modifiers);
    EXPECT_EQ(app::studyKeyFor(event), c.action);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, StudyKeyTable,
    ::testing::Values(KeyCase{"Space", Qt::Key_Space, Qt::NoModifier, StudyKey::playPause},
                      KeyCase{"Left", Qt::Key_Left, Qt::NoModifier, StudyKey::previousCue},
                      KeyCase{"Right", Qt::Key_Right, Qt::NoModifier, StudyKey::nextCue},
                      KeyCase{"Down", Qt::Key_Down, Qt::NoModifier, StudyKey::replayCue},
                      KeyCase{"R", Qt::Key_R, Qt::NoModifier, StudyKey::replayCue},
                      KeyCase{"CtrlF", Qt::Key_F, Qt::ControlModifier, StudyKey::search},
                      KeyCase{"CtrlL", Qt::Key_L, Qt::ControlModifier, StudyKey::locate},
                      KeyCase{"CtrlO", Qt::Key_O, Qt::ControlModifier, StudyKey::import},
                      KeyCase{"KeypadLeft", Qt::Key_Left, Qt::KeypadModifier, StudyKey::previousCue},
                      KeyCase{"Up", Qt::Key_Up, Qt::NoModifier, std::nullopt},
                      KeyCase{"F", Qt::Key_F, Qt::NoModifier, std::nullopt},
                      KeyCase{"ShiftSpace", Qt::Key_Space, Qt::ShiftModifier, std::nullopt},
                      KeyCase{"CtrlR", Qt::Key_R, Qt::ControlModifier, std::nullopt},
                      KeyCase{"CtrlShiftO", Qt::Key_O, Qt::ControlModifier | Qt::ShiftModifier, std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

// Three cues numbered 7, 8 and 9 of "Lesson", whose video is the current one.
class StudyKeys : public ImportFixture {
protected:
    const QString cueKey = QStringLiteral("click_key_Lesson");

    void SetUp() override {
        ImportFixture::SetUp();
        store(app::preference_keys::clickKey, QStringLiteral("Lesson"));
        testing_support::finish(app::ZelPreferenceDBManager::removeData(cueKey));
        openPage();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        page->subtitles = {app::Subtitle(7, std::chrono::seconds(1), std::chrono::seconds(2), "seven"),
                           app::Subtitle(8, std::chrono::seconds(3), std::chrono::seconds(4), "eight"),
                           app::Subtitle(9, std::chrono::seconds(5), std::chrono::seconds(6), "nine")};
        page->build();
    }

    void press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : window.get();
        QTest::keyClick(target, Qt::Key(key), modifiers);
    }
    qint64 lastCue() { return stored(cueKey, qint64(0)).toLongLong(); }
    toolkit::Navigator* navigator() const { return toolkit::Navigator::of(page); }
    // Before asserting that a key did nothing: lets whatever it might have started (two store
    // reads and a write, each a later turn) run to its end.
    void drain() {
        testing_support::runUntil([] { return false; }, 100);
    }
};

TEST_F(StudyKeys, RightLeftAndDownPlayTheCuesAroundTheOneTappedLast) {
    // Nothing tapped yet: Left and Down have nothing to go from, Right starts at the first cue.
    press(Qt::Key_Left);
    press(Qt::Key_Down);
    drain();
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

TEST_F(StudyKeys, LeftOnTheFirstCueDoesNothing) {
    store(cueKey, qint64(7));
    press(Qt::Key_Left);
    drain();
    EXPECT_EQ(lastCue(), 7);
}

TEST_F(StudyKeys, ControlKeysOpenTheImportSheetAndRunLocate) {
    press(Qt::Key_L, Qt::ControlModifier);
    EXPECT_TRUE(testing_support::runUntil([&] { return consoleHas("无记录"); }));
    press(Qt::Key_O, Qt::ControlModifier);
    EXPECT_TRUE(navigator()->canPop());
}

TEST_F(StudyKeys, DoNothingUnderADialogASheetATextInputOrTheLoadingOverlay) {
    const std::vector<std::pair<const char*, std::function<void()>>> covers{
        {"dialog",
         [&] {
             toolkit::showDialog(page, toolkit::DialogOptions{QStringLiteral("提示"), 16, nullptr, {}, true});
         }},
        {"sheet", [&] { page->_showImportSheet(); }},
        {"text input",
         [&] {
             auto* input = new QLineEdit(page);
             input->show();
             input->setFocus();
         }},
        {"loading overlay", [&] { app::EasyLoading::show(); }},
    };
    for (const auto& [name, cover] : covers) {
        SCOPED_TRACE(name);
        cover();
        testing_support::runUntil([] { return false; }, 50);
        const std::size_t routes = navigator()->routes().size();
        console.clear();
        press(Qt::Key_Right);
        press(Qt::Key_L, Qt::ControlModifier);
        press(Qt::Key_O, Qt::ControlModifier);
        drain();
        EXPECT_FALSE(stored(cueKey, qint64(0)).isValid());
        EXPECT_FALSE(consoleHas("无记录"));
        EXPECT_EQ(navigator()->routes().size(), routes);
        // Take the cover away again.
        while (navigator()->pop()) {
        }
        app::EasyLoading::dismiss(false);
        delete page->findChild<QLineEdit*>();
        testing_support::runUntil([&] { return overlayGone() && !navigator()->canPop(); }, 2000);
    }
}

}  // namespace
