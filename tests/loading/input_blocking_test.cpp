// While the overlay is present no pointer input reaches the page, a dialog or a bottom sheet, and
// the overlay lies above the routes that are open when it shows.
#include <QLabel>
#include <QPushButton>

#include "loading_fixture.h"
#include "toolkit/bottom_sheet.h"
#include "toolkit/dialog.h"

namespace loading_test {
namespace {

using app::EasyLoading;

// A widget inside a route that counts what reaches it.
class Target : public QWidget {
public:
    int presses = 0;
    int wheels = 0;

protected:
    void mousePressEvent(QMouseEvent* event) override {
        ++presses;
        event->accept();
    }
    void wheelEvent(QWheelEvent* event) override {
        ++wheels;
        event->accept();
    }
};

enum class Under { page, dialog, sheet };
enum class Moment { startOfFadeIn, shown, fadingOut };

struct Case {
    Under under;
    Moment moment;
};

std::string name(const ::testing::TestParamInfo<Case>& info) {
    const char* under[] = {"Page", "Dialog", "Sheet"};
    const char* moment[] = {"StartOfFadeIn", "Shown", "FadingOut"};
    return std::string(under[int(info.param.under)]) + moment[int(info.param.moment)];
}

class InputBlocking : public LoadingFixture, public ::testing::WithParamInterface<Case> {
protected:
    // The counters of whatever lies under the overlay, and a point on it in window coordinates.
    std::function<int()> presses, wheels;
    QPoint point;

    void openTarget(Under under) {
        if (under == Under::page) {
            presses = [this] { return page->presses; };
            wheels = [this] { return page->wheels; };
            point = QPoint(300, 600);
            return;
        }
        auto* target = new Target();
        target->setMinimumSize(200, 100);
        if (under == Under::dialog) {
            toolkit::DialogOptions options;
            options.title = QStringLiteral("提示");
            options.content = target;
            toolkit::showDialog(page, options);
        } else {
            toolkit::showModalBottomSheet(page, {target, 0.3});
        }
        ASSERT_TRUE(testing_support::runUntil([&] { return !navigator->routes().empty() && target->isVisible(); }));
        ASSERT_TRUE(testing_support::runUntil([&] { return routesIn(); }));
        presses = [target] { return target->presses; };
        wheels = [target] { return target->wheels; };
        point = target->mapTo(&window, target->rect().center());
    }

    void poke() {
        click(point);
        wheel(point);
        drag(point, point + QPoint(40, 0));
    }
};

TEST_P(InputBlocking, NothingReachesWhatLiesBelow) {
    const Case c = GetParam();
    openTarget(c.under);
    // Without the overlay the input arrives.
    poke();
    ASSERT_GT(presses(), 0);
    ASSERT_GT(wheels(), 0);
    const int pressesBefore = presses(), wheelsBefore = wheels();

    EasyLoading::show();
    switch (c.moment) {
        case Moment::startOfFadeIn:
            // Built, still fully transparent.
            ASSERT_TRUE(testing_support::runUntil([&] { return liveState() != nullptr; }));
            ASSERT_LT(opacity(), 0.5);
            break;
        case Moment::shown:
            ASSERT_TRUE(testing_support::runUntil([&] { return shown(); }));
            break;
        case Moment::fadingOut:
            ASSERT_TRUE(testing_support::runUntil([&] { return shown(); }));
            EasyLoading::dismiss();
            ASSERT_TRUE(testing_support::runUntil([&] { return opacity() < 1.0; }));
            ASSERT_TRUE(liveState());
            ASSERT_LT(opacity(), 1.0);
            break;
    }
    poke();
    EXPECT_EQ(presses(), pressesBefore);
    EXPECT_EQ(wheels(), wheelsBefore);
    // Everywhere in the window, not only over the box.
    for (QPoint p : {QPoint(5, 5), QPoint(595, 795), QPoint(300, 400)}) click(p);
    EXPECT_EQ(presses(), pressesBefore);
    // A route below is still open: no click outside it got through to its barrier.
    if (c.under != Under::page) {
        EXPECT_EQ(navigator->routes().size(), 1u);
    }

    // Once it is gone, input arrives again.
    EasyLoading::dismiss();
    ASSERT_TRUE(testing_support::runUntil([&] { return idle(); }));
    poke();
    EXPECT_GT(presses(), pressesBefore);
}

INSTANTIATE_TEST_SUITE_P(Cases, InputBlocking,
                         ::testing::Values(Case{Under::page, Moment::startOfFadeIn}, Case{Under::page, Moment::shown},
                                           Case{Under::page, Moment::fadingOut},
                                           Case{Under::dialog, Moment::startOfFadeIn},
                                           Case{Under::dialog, Moment::shown}, Case{Under::dialog, Moment::fadingOut},
                                           Case{Under::sheet, Moment::startOfFadeIn}, Case{Under::sheet, Moment::shown},
                                           Case{Under::sheet, Moment::fadingOut}),
                         name);

class AboveRoutes : public LoadingFixture {};

TEST_F(AboveRoutes, TheOverlayCoversADialogAndASheetOpenWhenItShows) {
    toolkit::showModalBottomSheet(page, {new QLabel(QStringLiteral("sheet")), 0.7});
    toolkit::DialogOptions options;
    options.title = QStringLiteral("提示");
    options.content = toolkit::dialogText(QStringLiteral("确定要删除这条记录吗？"));
    toolkit::showDialog(page, options);
    ASSERT_TRUE(testing_support::runUntil([&] { return routesIn(); }));
    ASSERT_EQ(navigator->routes().size(), 2u);

    showAndWait();
    auto* state = liveState();
    // Hit testing finds the overlay everywhere, over the dialog, the sheet and the page.
    for (QPoint p : {QPoint(300, 400), QPoint(300, 700), QPoint(10, 10)}) {
        QWidget* hit = window.childAt(p);
        ASSERT_NE(hit, nullptr);
        EXPECT_TRUE(state == hit || state->isAncestorOf(hit)) << p.x() << "," << p.y();
    }
    // And it is drawn above them: the box in the middle is near black.
    const QImage shot = window.grab().toImage();
    const QColor centre = shot.pixelColor(shot.width() / 2 - 40, shot.height() / 2);
    EXPECT_LT(centre.lightness(), 40) << centre.name().toStdString();
}

TEST_F(AboveRoutes, ARouteOpenedWhileTheOverlayShowsStaysBelowIt) {
    showAndWait();
    toolkit::showModalBottomSheet(page, {new QLabel(QStringLiteral("sheet")), 0.5});
    ASSERT_TRUE(testing_support::runUntil([&] { return routesIn(); }));
    QWidget* hit = window.childAt(QPoint(300, 700));
    ASSERT_NE(hit, nullptr);
    EXPECT_TRUE(liveState()->isAncestorOf(hit) || hit == liveState());
}

}  // namespace
}  // namespace loading_test
