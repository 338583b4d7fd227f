// The records sheet and the delete dialog, from the button "记录" on.
#include <QLabel>
#include <QListView>
#include <QMouseEvent>
#include <QPushButton>

#include "cue_fixture.h"
#include "widget/custom_bottom_sheet_content.h"

namespace cue_testing {
namespace {

using app::CustomBottomSheetContent;

// Uses sendEvent, which delivers the event before it returns, so a test may check the effect of a
// tap on the next line without running the event loop.
void mouse(QWidget* to, QEvent::Type type, QPoint at) {
    // Qt reports the button that changed and the buttons still held separately. On a release the
    // left button is the one that changed, but it is no longer among those held, hence NoButton.
    QMouseEvent event(type, QPointF(at), to->mapToGlobal(QPointF(at)), Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(to, &event);
}

class Records : public CueTest {
protected:
    // Presses "记录" and waits for its sheet, which lists the videos in the documents folder;
    // the console is cleared of the listing's lines.
    CustomBottomSheetContent* openSheet() {
        page->button(2)->click();
        if (!runUntil([&] { return topRoute() != nullptr; })) return nullptr;
        console.clear();
        return topRoute()->findChild<CustomBottomSheetContent*>();
    }
    QPoint rowCentre(CustomBottomSheetContent* sheet, int row) {
        QListView* list = sheet->list();
        return list->visualRect(list->model()->index(row, 0)).center();
    }
    void tapRow(CustomBottomSheetContent* sheet, int row) {
        QWidget* viewport = sheet->list()->viewport();
        mouse(viewport, QEvent::MouseButtonPress, rowCentre(sheet, row));
        mouse(viewport, QEvent::MouseButtonRelease, rowCentre(sheet, row));
    }
    // Holds the row until the delete dialog is on top (the long press fires while held).
    bool longPressRow(CustomBottomSheetContent* sheet, int row) {
        toolkit::Route* below = topRoute();
        QWidget* viewport = sheet->list()->viewport();
        mouse(viewport, QEvent::MouseButtonPress, rowCentre(sheet, row));
        const bool opened = runUntil([&] { return topRoute() != below; }, 3000);
        mouse(viewport, QEvent::MouseButtonRelease, rowCentre(sheet, row));
        return opened;
    }
    QPushButton* dialogButton(const QString& text) const {
        for (QPushButton* b : topRoute()->findChildren<QPushButton*>())
            if (b->text() == text) return b;
        return nullptr;
    }
    QStringList labels(QWidget* in) const {
        QStringList texts;
        for (QLabel* l : in->findChildren<QLabel*>()) texts << l->text();
        return texts;
    }
    bool hasNumber(const QString& key) { return await(ZelPreferenceDBManager::getData(key, qint64(0))).isValid(); }
};

TEST_F(Records, TheSheetNumbersItsRowsAndTakesSevenTenthsOfTheWindow) {
    files->files = {"/docs/lesson.MP4", "/docs/第二课.MP4", "/docs/a < b.MP4", "/docs/lesson.srt"};
    CustomBottomSheetContent* sheet = openSheet();
    ASSERT_NE(sheet, nullptr);
    QAbstractItemModel* model = sheet->list()->model();
    ASSERT_EQ(model->rowCount(), 3);
    const QStringList numbers{"#1", "#2", "#3"};
    // In the order of the listing.
    const QStringList names{"a < b", "lesson", "第二课"};
    for (int row = 0; row < 3; ++row) {
        EXPECT_EQ(model->index(row, 0).data(Qt::UserRole).toString(), numbers[row]);
        EXPECT_EQ(model->index(row, 0).data().toString(), names[row]);
    }
    toolkit::Route* route = topRoute();
    QWidget* surface = route->content();
    ASSERT_TRUE(runUntil([&] { return surface->geometry().top() == 800 - 560; }));
    EXPECT_EQ(surface->height(), 560);
    EXPECT_TRUE(labels(sheet).contains(QStringLiteral("播放记录")));
    EXPECT_TRUE(labels(sheet).contains(QStringLiteral("长按删除")));
    EXPECT_EQ(sheet->findChild<QWidget*>(QStringLiteral("divider"))->height(), 1);
}

TEST_F(Records, AnEmptySheetShowsOnlyItsHeaderAndTheCrossClosesIt) {
    files->files = {"/docs/lesson.srt"};
    CustomBottomSheetContent* sheet = openSheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->list()->model()->rowCount(), 0);
    toolkit::Route* route = topRoute();
    static_cast<QAbstractButton*>(sheet->closeButton())->click();
    EXPECT_TRUE(route->isClosing());
}

TEST_F(Records, ATapClosesTheSheetAndOpensTheRecord) {
    files->files = {"/docs/lesson.MP4", "/docs/other.MP4"};
    CustomBottomSheetContent* sheet = openSheet();
    ASSERT_NE(sheet, nullptr);
    toolkit::Route* route = topRoute();
    ASSERT_TRUE(runUntil([&] { return route->content()->geometry().top() == 800 - 560; }));
    tapRow(sheet, 1);
    EXPECT_TRUE(route->isClosing());
    EXPECT_EQ(topRoute(), nullptr);
    // The record opens: its video plays, its name is remembered, it has no subtitles.
    ASSERT_TRUE(runUntil([&] { return console.contains(QStringLiteral("老哥无字幕")); }));
    ASSERT_TRUE(runUntil([&] { return VideoPlayerUtils::url() == QStringLiteral("/docs/other.MP4"); }));
    EXPECT_EQ(await(ZelPreferenceDBManager::getData(QStringLiteral("click_key"), QString())).toString(),
              QStringLiteral("other"));
    EXPECT_EQ(session->cueRepeat().playsDone(), 0);
}

// A row whose video is gone (deleted from this very sheet, which still lists it) is not opened:
// the user is told, and "click_key" keeps naming the video that is there.
TEST_F(Records, ATapOnARecordWhoseVideoIsGoneSaysSoAndChangesNothing) {
    files->files = {"/docs/lesson.MP4", "/docs/other.MP4"};
    openVideo();
    await(ZelPreferenceDBManager::saveData(QStringLiteral("click_key"), QStringLiteral("lesson")));
    CustomBottomSheetContent* sheet = openSheet();
    ASSERT_NE(sheet, nullptr);
    files->files.remove("/docs/other.MP4");
    toolkit::Route* route = topRoute();
    ASSERT_TRUE(runUntil([&] { return route->content()->geometry().top() == 800 - 560; }));
    tapRow(sheet, 1);
    ASSERT_TRUE(runUntil([&] { return console.contains(QStringLiteral("无法播放: /docs/other.MP4")); }));
    EXPECT_EQ(message(), QStringLiteral("无法播放: other.MP4"));
    drainEvents();
    EXPECT_EQ(VideoPlayerUtils::url(), QStringLiteral("/docs/lesson.MP4"));
    EXPECT_EQ(await(ZelPreferenceDBManager::getData(QStringLiteral("click_key"), QString())).toString(),
              QStringLiteral("lesson"));
    EXPECT_FALSE(console.contains(QStringLiteral("老哥无字幕")));
}

// A long press opens the delete dialog; "确定" deletes the video, then the subtitle file, logs
// each, removes the record's key, and closes the dialog. "click_key" names another video and
// stays. The sheet stays as it was.
TEST_F(Records, ALongPressAndConfirmDeleteTheRecord) {
    files->files = {"/docs/lesson.MP4", "/docs/lesson.srt", "/docs/other.MP4"};
    await(ZelPreferenceDBManager::saveData(QStringLiteral("click_key"), QStringLiteral("other")));
    await(ZelPreferenceDBManager::saveData(QStringLiteral("click_key_lesson"), qint64(4)));
    await(ZelPreferenceDBManager::saveData(QStringLiteral("click_key_other"), qint64(9)));
    CustomBottomSheetContent* sheet = openSheet();
    ASSERT_NE(sheet, nullptr);
    toolkit::Route* sheetRoute = topRoute();
    ASSERT_TRUE(runUntil([&] { return sheetRoute->content()->geometry().top() == 800 - 560; }));

    ASSERT_TRUE(longPressRow(sheet, 0));
    toolkit::Route* dialog = topRoute();
    EXPECT_TRUE(labels(dialog).contains(QStringLiteral("提示")));
    EXPECT_TRUE(labels(dialog).contains(QStringLiteral("确定要删除这条记录吗？")));
    ASSERT_NE(dialogButton(QStringLiteral("取消")), nullptr);
    dialogButton(QStringLiteral("确定"))->click();
    ASSERT_TRUE(runUntil([&] { return dialog->isClosing(); }));

    EXPECT_EQ(console,
              (QStringList{"确定操作被执行", "文件删除成功: /docs/lesson.MP4", "文件删除成功: /docs/lesson.srt"}));
    EXPECT_EQ(files->removed, (QStringList{"/docs/lesson.MP4", "/docs/lesson.srt"}));
    EXPECT_TRUE(files->files.contains("/docs/other.MP4"));
    EXPECT_EQ(await(ZelPreferenceDBManager::getData(QStringLiteral("click_key"), QString())).toString(),
              QStringLiteral("other"));
    EXPECT_FALSE(hasNumber(QStringLiteral("click_key_lesson")));
    EXPECT_TRUE(hasNumber(QStringLiteral("click_key_other")));
    // The sheet is still open and still lists the deleted record.
    EXPECT_EQ(topRoute(), sheetRoute);
    EXPECT_EQ(sheet->list()->model()->rowCount(), 2);
    EXPECT_EQ(sheet->list()->model()->index(0, 0).data().toString(), QStringLiteral("lesson"));
}

TEST_F(Records, CancelDeletesNothing) {
    files->files = {"/docs/lesson.MP4"};
    page->_showAlertDialog(page, QStringLiteral("lesson"));
    toolkit::Route* dialog = topRoute();
    ASSERT_NE(dialog, nullptr);
    dialogButton(QStringLiteral("取消"))->click();
    EXPECT_TRUE(dialog->isClosing());
    drainEvents();
    // Not even the line that "确定" writes at its start may appear.
    EXPECT_TRUE(console.isEmpty());
    EXPECT_TRUE(files->removed.isEmpty());
}

TEST_F(Records, AnEmptyNameOpensNoDialog) {
    page->_showAlertDialog(page, QString());
    EXPECT_EQ(topRoute(), nullptr);
}

// "确定" pressed again while its deletions wait starts nothing twice; a dialog closed meanwhile
// (by a click outside) is left alone when they end.
TEST_F(Records, ConfirmWhileDeletingAndADialogClosedMeanwhile) {
    files->files = {"/docs/lesson.MP4", "/docs/lesson.srt"};
    // Holds the first deletion back until complete() is called, which gives the test time to click
    // twice and to close the dialog.
    files->gate.emplace();
    page->_showAlertDialog(page, QStringLiteral("lesson"));
    QPointer<toolkit::Route> dialog = topRoute();
    QPushButton* confirm = dialogButton(QStringLiteral("确定"));
    confirm->click();
    confirm->click();
    drainEvents();
    EXPECT_EQ(console, QStringList{"确定操作被执行"});
    EXPECT_FALSE(dialog->isClosing());  // still waiting for the first deletion
    dialog->close();                    // a click outside
    // The route is deleted later, once its exit transition has run.
    ASSERT_TRUE(runUntil([&] {
        // Qt may hold a deleteLater back until control returns to an outer event loop. Asking for
        // DeferredDelete events by type delivers them now, so the pointer can become null during
        // this wait.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return dialog.isNull();
    }));
    // By now the dialog is destroyed, so the deletions that resume here must finish without
    // touching it.
    files->gate->complete();
    ASSERT_TRUE(runUntil([&] { return console.size() == 3; }));
    EXPECT_EQ(console,
              (QStringList{"确定操作被执行", "文件删除成功: /docs/lesson.MP4", "文件删除成功: /docs/lesson.srt"}));
}

// Deleting the video that plays leaves the video and the cues alone.
TEST_F(Records, DeletingTheCurrentVideoKeepsItPlaying) {
    const qint64 id = openVideo();
    session->setCues({Subtitle(1, 0us, 1s, QStringLiteral("one"))});
    files->files = {"/docs/lesson.MP4"};
    page->_showAlertDialog(page, QStringLiteral("lesson"));
    QPointer<toolkit::Route> dialog = topRoute();
    dialogButton(QStringLiteral("确定"))->click();
    ASSERT_TRUE(runUntil([&] { return dialog.isNull() || dialog->isClosing(); }));
    EXPECT_TRUE(engine.player(id).playing);
    EXPECT_EQ(VideoPlayerUtils::url(), QStringLiteral("/docs/lesson.MP4"));
    EXPECT_EQ(session->cues().size(), 1u);
    EXPECT_EQ(console.last(), QStringLiteral("文件不存在: /docs/lesson.srt"));
}

}  // namespace
}  // namespace cue_testing
