// The player page's layout: measures, night mode by the hour, the tip text.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QWidget>

#include "main.h"
#include "platform/clock.h"
#include "support/event_loop.h"
#include "toolkit/circular_progress_indicator.h"
#include "widget/video_player_page.h"

namespace {

using app::detail::VideoPlayerPageState;

// A window of the given size holding a new page created at the given time of day.
struct PageWindow {
    QWidget window;
    // Found among the page's children; it stays null if there is none, so tests check it before
    // use.
    VideoPlayerPageState* state = nullptr;

    // The order matters: the fixed time must be in place before the page is created, since night
    // mode is decided then. The clock source is shared by the whole process, so it is dropped
    // again before a test body runs. The default of noon gives day colours.
    PageWindow(QSize size, QTime timeOfDay = QTime(12, 0)) {
        app::Clock::setSource([timeOfDay] { return QDateTime(QDate(2026, 12, 15), timeOfDay); });
        window.resize(size);
        auto* page = new app::VideoPlayerPage(&window);
        page->setGeometry(window.rect());
        state = page->findChild<VideoPlayerPageState*>();
        window.show();
        testing_support::runUntil([&] { return window.isVisible(); });
        app::Clock::setSource(nullptr);
    }
};

// Expected sizes for one window. The video area is 16:9, so 600 wide gives 600 * 9 / 16 = 337.5.
// The four buttons share the width less 35: (600 - 35) / 4 = 141.25, where 35 is the two side
// margins of 10 and 15 for the three gaps between.
struct Measures {
    QSize window;
    double videoHeight;
    double buttonWidth;
};

class PageMeasures : public ::testing::TestWithParam<Measures> {};

TEST_P(PageMeasures, VideoAreaAndButtonsFollowTheWindowWidth) {
    const Measures m = GetParam();
    PageWindow page(m.window);
    ASSERT_NE(page.state, nullptr);
    EXPECT_DOUBLE_EQ(page.state->_width(), m.window.width());
    EXPECT_DOUBLE_EQ(page.state->_height(), m.videoHeight);
    EXPECT_DOUBLE_EQ(page.state->buttonWidth(), m.buttonWidth);

    // On screen, to the nearest pixel.
    EXPECT_EQ(page.state->videoArea()->geometry(), QRect(0, 0, m.window.width(), int(std::round(m.videoHeight))));
    for (int i = 0; i < 4; ++i) {
        const QRect button = page.state->button(i)->geometry();
        // Widths on screen are whole pixels, so a button of 141.25 may come out as 141 or 142.
        EXPECT_NEAR(button.width(), m.buttonWidth, 1.0) << i;
        // QRect::bottom() is the last row inside the rectangle, hence the + 1 to get the edge. In
        // a window 800 high that edge is at 770.
        EXPECT_EQ(button.bottom() + 1, m.window.height() - 30) << i;
    }
    EXPECT_EQ(page.state->button(0)->geometry().left(), 10);
    EXPECT_EQ(page.state->button(3)->geometry().right() + 1, m.window.width() - 10);
}

INSTANTIATE_TEST_SUITE_P(Windows, PageMeasures,
                         ::testing::Values(Measures{QSize(600, 800), 337.5, 141.25},
                                           Measures{QSize(300, 400), 168.75, 66.25},
                                           Measures{QSize(450, 600), 253.125, 103.75}),
                         [](const auto& info) {
                             // Test names may hold only letters, digits and underscores, so the
                             // size is written as 600x800.
                             return std::to_string(info.param.window.width()) + "x" +
                                    std::to_string(info.param.window.height());
                         });

// The cases sit on both sides of each switch: day runs from 7:00 up to 17:59, and night from 18:00
// over midnight to 6:59.
struct NightCase {
    QTime time;
    bool night;
};

class NightMode : public ::testing::TestWithParam<NightCase> {};

TEST_P(NightMode, DecidedByTheHourAtStart) {
    PageWindow page(QSize(600, 800), GetParam().time);
    EXPECT_EQ(page.state->nightMode, GetParam().night);

    const QImage shot = page.window.grab().toImage();
    // This point is left of the first button, which starts at x = 10, and within the 30 px strip
    // under the buttons, so nothing but the page's background is drawn there.
    const QColor background = shot.pixelColor(5, shot.height() - 5);
    EXPECT_EQ(background, GetParam().night ? QColor(Qt::black) : QColor(Qt::white));
    const QRect face = page.state->button(0)->geometry();
    EXPECT_EQ(shot.pixelColor(face.left() + 4, face.center().y()), background) << "button face";
}

INSTANTIATE_TEST_SUITE_P(Hours, NightMode,
                         ::testing::Values(NightCase{QTime(6, 59), true}, NightCase{QTime(7, 0), false},
                                           NightCase{QTime(17, 59), false}, NightCase{QTime(18, 0), true},
                                           NightCase{QTime(0, 0), true}),
                         [](const auto& info) {
                             // The format has no colon because a test name may not contain one:
                             // 6:59 becomes At0659.
                             return "At" + info.param.time.toString(QStringLiteral("HHmm")).toStdString();
                         });

TEST(PageLayout, WithoutCuesTheTipStandsBetweenVideoAndButtonsAndTheIndicatorTurns) {
    PageWindow page(QSize(600, 800));
    auto* tip = qobject_cast<QLabel*>(page.state->subView());
    ASSERT_NE(tip, nullptr);
    EXPECT_EQ(tip->textFormat(), Qt::PlainText);
    const QStringList lines = tip->text().split('\n');
    // Four fixed lines and two contact lines. A different count ends the test here, before the
    // lines are picked apart.
    ASSERT_EQ(lines.size(), 6);
    EXPECT_EQ(lines.mid(0, 4), (QStringList{"提示：", " - 视频与字幕名必须保持一致～ ",
                                            " - 点击导入，先导入视频，再导入字幕～ ", " - 联系作者 "}));
    // Only the shape of the contact lines is checked, the leading mark and the full-width colon,
    // so their wording can change freely.
    for (const QString& contact : lines.mid(4)) {
        EXPECT_TRUE(contact.startsWith(" ☞ ")) << contact.toStdString();
        EXPECT_TRUE(contact.contains("：")) << contact.toStdString();
    }
    // Together with the next check: the tip fills exactly the space from the video's lower edge to
    // the top of the buttons.
    EXPECT_EQ(tip->geometry().top(), page.state->videoArea()->geometry().bottom() + 1);
    EXPECT_EQ(tip->geometry().bottom() + 1, page.state->button(0)->geometry().top());
    EXPECT_TRUE(tip->alignment() & Qt::AlignCenter);

    // No video yet: the area shows the turning indicator and nothing else.
    auto* indicator = page.state->videoArea()->findChild<toolkit::CircularProgressIndicator*>();
    ASSERT_NE(indicator, nullptr);
    EXPECT_TRUE(indicator->isVisible());
}

TEST(PageLayout, ButtonsCarryTheirLabelsInOrder) {
    PageWindow page(QSize(600, 800));
    QStringList labels;
    for (int i = 0; i < 4; ++i) {
        labels << page.state->button(i)->text();
        EXPECT_TRUE(page.state->button(i)->isEnabled());
    }
    EXPECT_EQ(labels, (QStringList{"搜索", "定位", "记录", "导入"}));
}

TEST(PageLayout, ResizingTheWindowRelaysTheButtons) {
    PageWindow page(QSize(600, 800));
    page.window.resize(300, 400);
    // The page is in no layout, so resizing the window does not resize it; its geometry has to be
    // set by hand, as when it was created.
    page.window.findChild<app::VideoPlayerPage*>()->setGeometry(0, 0, 300, 400);
    // 300 * 9 / 16 = 168.75, rounded to the nearest pixel.
    EXPECT_EQ(page.state->videoArea()->height(), 169);
    EXPECT_EQ(page.state->button(3)->geometry().right() + 1, 290);
}

}  // namespace

namespace {

TEST(PageLayout, TextKeepsItsSizeWhenTheSystemTextSizeChanges) {
    // The application font is shared by the whole process, so it is kept here and put back at the
    // end for the tests that follow.
    const QFont systemFont = QApplication::font();
    QFont large = systemFont;
    large.setPointSize(32);
    QApplication::setFont(large);

    QWidget* root = app::MyApp::builder(new app::VideoPlayerPage());
    root->resize(600, 800);
    auto* state = root->findChild<VideoPlayerPageState*>();
    ASSERT_NE(state, nullptr);
    // A size set in pixels does not follow the system font's point size, so the 32 pt font set
    // above must leave these values alone.
    EXPECT_EQ(root->font().pixelSize(), 14);
    EXPECT_EQ(state->button(0)->font().pixelSize(), 14);
    EXPECT_EQ(state->subView()->font().pixelSize(), 13);
    delete root;
    QApplication::setFont(systemFont);
}

}  // namespace
