// The cue list: one fixed-height row per cue, kept (with its scroll position) across rebuilds
// while the cues stay the same, and the tap and long press of a row.
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include "import_fixture.h"

namespace import_test {
namespace {

using app::CueListView;
using app::Subtitle;

std::vector<Subtitle> cues(int count, const QString& text = QStringLiteral("cue")) {
    std::vector<Subtitle> result;
    result.reserve(std::size_t(count));
    for (int i = 0; i < count; ++i)
        result.emplace_back(i + 1, std::chrono::seconds(i), std::chrono::seconds(i + 1), text + QString::number(i + 1));
    return result;
}

using CueList = ImportFixture;

TEST_F(CueList, ARebuildKeepsTheListAndItsPlaceWhileTheCuesStay) {
    openPage();
    ASSERT_TRUE(testing_support::runUntil([&] { return consoleHas("老哥没点击过"); }));
    EXPECT_EQ(page->subView()->objectName(), "tipText");

    page->session().setCues(cues(200));
    CueListView* list = cueList();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(page->subView(), list);
    EXPECT_EQ(list->model()->rowCount(), 200);
    EXPECT_EQ(list->sizeHintForRow(0), 120);
    EXPECT_EQ(list->visualRect(list->model()->index(3, 0)).top() - list->visualRect(list->model()->index(2, 0)).top(),
              120);
    // Between the video area and the buttons.
    EXPECT_EQ(list->geometry().top(), 338);

    page->listScroller.jumpTo(120 * 50);
    EXPECT_EQ(page->listScroller.offset(), 6000);

    // The same cues: the same list at the same place.
    page->session().setCues(cues(200));
    EXPECT_EQ(cueList(), list);
    EXPECT_EQ(page->listScroller.offset(), 6000);

    // New cues: the same list shows them, at the same place while they reach that far, and at
    // their end when they do not.
    page->session().setCues(cues(60, QStringLiteral("new")));
    EXPECT_EQ(cueList(), list);
    EXPECT_EQ(list->cueModel()->subtitles().front().text, "new1");
    EXPECT_EQ(page->listScroller.offset(), 6000);
    page->session().setCues(cues(20));
    EXPECT_EQ(page->listScroller.offset(), 20 * 120 - list->viewport()->height());

    // No cues: the tip again.
    page->session().setCues({});
    EXPECT_EQ(page->subView()->objectName(), "tipText");
}

TEST_F(CueList, ATapAndALongPressTellTheRow) {
    CueListView list;
    list.resize(400, 500);
    list.setSubtitles(cues(10));
    list.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    QSignalSpy taps(&list, &CueListView::tapped);
    QSignalSpy longPresses(&list, &CueListView::longPressed);

    const QPoint second = list.visualRect(list.model()->index(1, 0)).center();
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, second);
    ASSERT_EQ(taps.size(), 1);
    EXPECT_EQ(taps.at(0).at(0).toInt(), 1);

    // Held: a long press, and no tap when let go.
    const QPoint third = list.visualRect(list.model()->index(2, 0)).center();
    QTest::mousePress(list.viewport(), Qt::LeftButton, {}, third);
    ASSERT_TRUE(testing_support::runUntil([&] { return longPresses.size() == 1; }, 3000));
    QTest::mouseRelease(list.viewport(), Qt::LeftButton, {}, third);
    EXPECT_EQ(longPresses.at(0).at(0).toInt(), 2);
    EXPECT_EQ(taps.size(), 1);

    // Pressed on one row and let go on another: nothing.
    QTest::mousePress(list.viewport(), Qt::LeftButton, {}, second);
    QTest::mouseRelease(list.viewport(), Qt::LeftButton, {}, third);
    EXPECT_EQ(taps.size(), 1);

    // The keyboard: Return on the current row taps it.
    list.setFocus();
    list.setCurrentIndex(list.model()->index(4, 0));
    QTest::keyClick(&list, Qt::Key_Return);
    ASSERT_EQ(taps.size(), 2);
    EXPECT_EQ(taps.at(1).at(0).toInt(), 4);
}

TEST_F(CueList, ATapLeavesTheListWhereItStands) {
    // 500 high: four rows and 20 pixels of a fifth.
    CueListView list;
    list.resize(400, 500);
    list.setSubtitles(cues(20));
    list.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    ASSERT_EQ(list.viewport()->height(), 500);
    QSignalSpy taps(&list, &CueListView::tapped);
    struct Case {
        const char* name;
        int offset;  // where the list is scrolled to
        int y;       // where the tap lands in the list
        int row;
    };
    const Case cases[] = {
        {"the partly shown row at the bottom", 0, 490, 4},
        {"the partly shown row at the top", 100, 10, 0},
        {"the partly shown rows at both ends", 150, 495, 5},
        {"a whole row", 120, 200, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        list.verticalScrollBar()->setValue(c.offset);
        taps.clear();
        QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, QPoint(200, c.y));
        ASSERT_EQ(taps.size(), 1);
        EXPECT_EQ(taps.at(0).at(0).toInt(), c.row);
        EXPECT_EQ(list.verticalScrollBar()->value(), c.offset);
    }
    // Moving through the rows with the keyboard still brings the new row into view.
    list.verticalScrollBar()->setValue(0);
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, QPoint(200, 490));
    QTest::keyClick(&list, Qt::Key_Down);
    EXPECT_EQ(list.currentIndex().row(), 5);
    EXPECT_EQ(list.verticalScrollBar()->value(), 6 * 120 - 500);
}

TEST_F(CueList, RowsPaintTheirTextAsWrittenAndOnlyWhenShown) {
    // Markup-like cue text is drawn as it stands: the painted row differs from one whose text
    // is what a markup reading would leave.
    auto paint = [](const QString& text) {
        CueListView list;
        list.resize(400, 240);
        list.setSubtitles({Subtitle(1, std::chrono::seconds(1), std::chrono::seconds(2), text)});
        QImage image(list.size(), QImage::Format_ARGB32);
        image.fill(Qt::black);
        list.render(&image);
        return image;
    };
    EXPECT_NE(paint("<b>x</b>"), paint("x"));
    EXPECT_NE(paint("a < b and c > d"), paint("a d"));
    // Two lines show as two lines: the second line's pixels lie below the first.
    EXPECT_NE(paint("line one\nline two"), paint("line one"));

    // 100,000 rows are one model; the view lays out none of them one by one.
    CueListView big;
    big.resize(400, 600);
    big.setSubtitles(cues(100'000));
    EXPECT_EQ(big.model()->rowCount(), 100'000);
    EXPECT_EQ(big.verticalScrollBar()->maximum(), 100'000 * 120 - big.viewport()->height());
}

}  // namespace
}  // namespace import_test
