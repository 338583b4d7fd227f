/*
 * Tests the spinners at three levels: timing curves as plain functions, the geometry computed for
 * a given moment, and whole widgets that are rendered or shown. Pixel tests set the controllers by
 * hand and draw into an image, so they need no running clock; the folding cube and visibility
 * tests show real widgets and wait in the event loop for timers and ticks. The last two tests walk
 * the shared catalogue, so an entry added there is covered by them as well.
 */
#include "zel_loading/src/spinkit/spinkit.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QPointer>
#include <QTest>
#include <cmath>

#include "spinner_catalogue.h"
#include "test_application.h"
#include "zel_loading/src/spinkit/scale_y_widget.h"
#include "zel_loading/src/spinkit/tweens/delay_tween.h"

using namespace app;
using namespace std::chrono_literals;

namespace {

class SpinKitTest : public ::testing::Test {
protected:
    // Looks up the QApplication that the test main has made; it must exist before a QWidget is
    // constructed.
    void SetUp() override { spinners_test::application(); }
};

// The spinner drawn offscreen, white on transparent, at its size hint.
QImage renderSpinner(SpinKitWidget& spinner) {
    spinner.resize(spinner.sizeHint());
    // A spinner of size 0 has an empty size hint, and QPainter cannot paint on a null image, so
    // the image is at least 1 x 1.
    QImage image(spinner.size().expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    // DrawChildren without DrawWindowBackground leaves the untouched pixels transparent, which the
    // alpha checks rely on.
    spinner.render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
    painter.end();
    return image;
}

TEST(SpinKitCurvesTest, PumpCurveBeats) {
    const SpinKitPumpCurve pump;
    struct Case {
        double t, expected;
    };
    // The first beat climbs to 1 at 0.22 and is back at 0 by 0.44; the second starts at 0.5, peaks
    // at half height at 0.72 and ends at 0.94. So 0.61 is halfway up the second beat: 0.5 * 0.11 /
    // 0.22 = 0.25. The peaks are sampled just before their time, and input outside 0 to 1 gives 0.
    const Case cases[] = {
        {-0.5, 0.0}, {-1e-9, 0.0}, {0.0, 0.0}, {0.11, 0.5},  {0.2199999, 1.0}, {0.33, 0.5},
        {0.44, 0.0}, {0.47, 0.0},  {0.5, 0.0}, {0.61, 0.25}, {0.7199999, 0.5}, {0.83, 0.25},
        {0.94, 0.0}, {0.97, 0.0},  {1.0, 0.0}, {2.0, 0.0},
    };
    for (const Case& c : cases) EXPECT_NEAR(pump.transform(c.t), c.expected, 1e-5) << "t = " << c.t;
}

TEST(SpinKitCurvesTest, RingCurveRisesAndFalls) {
    const SpinKitRingCurve ring;
    EXPECT_DOUBLE_EQ(ring.transform(0.0), 0.0);
    // The curve is a straight ramp up to 1 at the middle and down again, so a quarter of the way
    // gives 0.5.
    EXPECT_DOUBLE_EQ(ring.transform(0.25), 0.5);
    EXPECT_DOUBLE_EQ(ring.transform(0.5), 1.0);
    EXPECT_DOUBLE_EQ(ring.transform(0.75), 0.5);
    EXPECT_DOUBLE_EQ(ring.transform(1.0), 0.0);
}

TEST(SpinKitCurvesTest, DelayTweenIsOneSinePeriod) {
    const DelayTween tween(0.0, 1.0, 0.0);
    EXPECT_NEAR(tween.lerp(0.0), 0.5, 1e-12);
    // The wave is (sin(2πt) + 1) / 2 between the two ends: at a quarter, sin(π/2) = 1 gives the
    // upper end, and at three quarters -1 gives the lower one.
    EXPECT_NEAR(tween.lerp(0.25), 1.0, 1e-12);
    EXPECT_NEAR(tween.lerp(0.5), 0.5, 1e-12);
    EXPECT_NEAR(tween.lerp(0.75), 0.0, 1e-12);
    // The step of 1/16 is exact in binary, so the loop does reach 1.0. Starting at -1 also covers
    // negative input.
    for (double t = -1.0; t <= 1.0; t += 0.0625) {
        EXPECT_NEAR(tween.lerp(t), tween.lerp(t + 1.0), 1e-9) << "t = " << t;
        // A delay shifts the wave later by that share of the cycle.
        EXPECT_NEAR(DelayTween(0.4, 0.9, 0.3).lerp(t + 0.3), DelayTween(0.4, 0.9, 0.0).lerp(t), 1e-9);
    }
    // evaluate() reads the driver's value.
    toolkit::AnimationController controller(1000ms);
    controller.setValue(0.25);
    EXPECT_NEAR(tween.evaluate(controller), 1.0, 1e-12);
}

TEST(SpinKitCurvesTest, WaveDelays) {
    using V = std::vector<double>;
    struct Case {
        SpinKitWaveType type;
        V expected;
    };
    // For start and end, neighbouring bars are 0.1 of a cycle apart, in opposite directions. For
    // center they are 0.2 apart and mirrored, so with six bars the two middle ones share -0.8.
    const Case cases[] = {
        {SpinKitWaveType::start, V{-1.3, -1.2, -1.1, -1.0, -0.9, -0.8}},
        {SpinKitWaveType::end, V{-0.7, -0.8, -0.9, -1.0, -1.1, -1.2}},
        {SpinKitWaveType::center, V{-0.4, -0.6, -0.8, -0.8, -0.6, -0.4}},
    };
    for (const Case& c : cases) {
        const V delays = SpinKitWave::delays(c.type, 6);
        // Must stop the test on a mismatch, because the loop below indexes both vectors by one
        // size.
        ASSERT_EQ(delays.size(), c.expected.size());
        for (size_t i = 0; i < delays.size(); ++i) EXPECT_NEAR(delays[i], c.expected[i], 1e-12);
    }
    // An odd count has a single middle bar instead of a pair; here the type is start and only the
    // length matters.
    EXPECT_EQ(SpinKitWave::delays(SpinKitWaveType::start, 5).size(), 5u);
}

TEST_F(SpinKitTest, FadingCircleDotZeroIsBrightAtAQuarterAndGoneAtThreeQuarters) {
    SpinKitFadingCircle spinner(Qt::white);
    auto* controller = spinner.controllers().front();
    // Dot 0 sits below and to the right of the centre: (30, 30) in the 40 box.
    const QPoint dot0(30, 30);

    controller->setValue(0.25);
    EXPECT_NEAR(spinner.dotOpacity(0), 1.0, 1e-9);
    // Dot 6 is half a cycle behind dot 0, so it is at its darkest when dot 0 is at its brightest.
    EXPECT_NEAR(spinner.dotOpacity(6), 0.0, 1e-9);
    EXPECT_GT(qAlpha(renderSpinner(spinner).pixel(dot0)), 240);

    controller->setValue(0.75);
    EXPECT_NEAR(spinner.dotOpacity(0), 0.0, 1e-9);
    EXPECT_EQ(qAlpha(renderSpinner(spinner).pixel(dot0)), 0);

    // The brightest dot moves one place clockwise every twelfth of the cycle.
    controller->setValue(0.25 + 3.0 / 12.0);
    EXPECT_NEAR(spinner.dotOpacity(3), 1.0, 1e-9);
    EXPECT_GT(qAlpha(renderSpinner(spinner).pixel(QPoint(10, 30))), 240);  // dot 3: bottom-left
}

TEST_F(SpinKitTest, FoldingCubeStartsItsSquares300MsApart) {
    // Started before the spinner exists, so the measured times can only be longer than the real
    // delays, and the lower bounds below hold however slow construction is.
    QElapsedTimer clock;
    clock.start();
    auto* spinner = new SpinKitFoldingCube(Qt::white);
    spinner->show();
    const auto& c = spinner->controllers();
    ASSERT_EQ(c.size(), 4u);

    EXPECT_TRUE(c[0]->isAnimating());
    // foldAngle() counts squares from 1 while controllers() is indexed from 0, hence the k - 1.
    for (int k = 2; k <= 4; ++k) {
        EXPECT_FALSE(c[k - 1]->isAnimating());
        EXPECT_DOUBLE_EQ(spinner->foldAngle(k), -180.0);  // invisible until its driver starts
    }

    // Each driver reports its start; they start in order, none before its stagger.
    std::array<qint64, 4> started{0, -1, -1, -1};
    std::vector<int> order;
    for (int k = 1; k < 4; ++k)
        c[k]->addStatusListener([&, k](toolkit::AnimationStatus status) {
            // Only the first start counts, so a later cycle cannot overwrite the time or add to
            // the order.
            if (status == toolkit::AnimationStatus::forward && started[k] < 0) {
                started[k] = clock.elapsed();
                order.push_back(k);
            }
        });
    ASSERT_TRUE(QTest::qWaitFor([&] { return started[3] >= 0; }, 5000));
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
    for (int k = 1; k < 4; ++k) {
        SCOPED_TRACE(k);
        // 300 ms less 5 % is 285, so the drivers may start from 285, 570 and 855 ms on. There is
        // no upper bound, so a busy machine does not fail the test.
        EXPECT_GE(started[k], 285 * k);  // a timer may fire up to 5 % early
    }
    delete spinner;
}

TEST_F(SpinKitTest, FoldingCubeRestartsWhenTheFirstDriverCompletes) {
    SpinKitFoldingCube spinner(Qt::white, 40.0, 350ms);
    spinner.show();
    int completions = 0;
    spinner.controllers()[0]->addStatusListener([&](toolkit::AnimationStatus s) {
        if (s == toolkit::AnimationStatus::completed) ++completions;
    });
    // A second completion is only possible if the driver was started again after the first; the
    // short 350 ms cycle keeps the wait brief.
    ASSERT_TRUE(QTest::qWaitFor([&] { return completions >= 2; }, 3000));
    EXPECT_TRUE(spinner.controllers()[0]->isAnimating());
}

TEST_F(SpinKitTest, FoldingCubeTimersNeverFireAfterRemoval) {
    auto* spinner = new SpinKitFoldingCube(Qt::white);
    spinner->show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return spinner->controllers()[0]->isAnimating(); }, 2000));
    // QPointer turns null when its object is destroyed, so the checks after the delete never touch
    // freed memory.
    QPointer<toolkit::AnimationController> second = spinner->controllers()[1];
    const QList<QTimer*> timers = spinner->findChildren<QTimer*>(Qt::FindDirectChildrenOnly);
    // One timer for each driver that starts late; the first driver needs none.
    ASSERT_EQ(timers.size(), 3);
    std::vector<QPointer<QTimer>> timerRefs(timers.begin(), timers.end());
    // Shows that the second driver's timer is still pending, which is the situation the deletion
    // has to cope with.
    EXPECT_FALSE(second->isAnimating());

    delete spinner;
    // The stagger timers go with the spinner, so none can fire on it later.
    EXPECT_TRUE(second.isNull());
    for (const auto& timer : timerRefs) EXPECT_TRUE(timer.isNull());
}

TEST_F(SpinKitTest, PouringHourGlassAtStartAndEnd) {
    const double side = 28.284271247461902;
    using detail::HourGlassPaint;
    // Shoelace formula: half the absolute sum of the cross products of neighbouring corners. The
    // unit square gives (0 + 1 + 1 + 0) / 2 = 1. The modulo closes the polygon, and an already
    // closed one only adds a zero term.
    const auto area = [](const QPainterPath& path) {
        double sum = 0.0;
        for (const QPolygonF& polygon : path.toFillPolygons()) {
            for (int i = 0; i < polygon.size(); ++i) {
                const QPointF a = polygon[i], b = polygon[(i + 1) % polygon.size()];
                sum += a.x() * b.y() - b.x() * a.y();
            }
        }
        return std::abs(sum) / 2.0;
    };

    const auto start = HourGlassPaint::shapes(side, side, 0.0);
    QPainterPath upperHalf;
    upperHalf.addRect(0, 0, side, side / 2.0);
    // At the start the sand must fill the whole upper half of the glass, so its area equals that
    // of the outline clipped to that half.
    EXPECT_NEAR(area(start.upperSand), area(start.outline.intersected(upperHalf)), 1e-6);
    EXPECT_GT(area(start.upperSand), 50.0);
    EXPECT_TRUE(start.upperSand.contains(QPointF(side / 2.0, side / 4.0)));
    EXPECT_NEAR(area(start.lowerSand), 0.0, 1e-9);

    const auto end = HourGlassPaint::shapes(side, side, 1.0);
    EXPECT_NEAR(area(end.upperSand), 0.0, 1e-9);
    EXPECT_GT(area(end.lowerSand), 50.0);
    EXPECT_TRUE(end.lowerSand.contains(QPointF(side / 2.0, side * 0.8)));

    // The stroke never falls below 3, whatever the box; the stream is always there.
    for (double w : {0.0, 1.0, 10.0, side, 40.0, 100.0, 1000.0}) {
        for (double g : {0.0, 0.5, 1.0}) {
            const auto shapes = HourGlassPaint::shapes(w, w, g);
            EXPECT_GE(shapes.strokeWidth, 3.0) << "w = " << w;
            // Halving a double is exact here, so the stream's position can be compared without a
            // tolerance.
            EXPECT_EQ(shapes.stream.x1(), w / 2.0);
        }
    }
    EXPECT_DOUBLE_EQ(HourGlassPaint::shapes(side, side, 0.5).strokeWidth, 3.0);
    // At 400 the stroke is 8, a fiftieth of the side. The same ratio at a side of 28.28 would give
    // about 0.57, so there the minimum of 3 applies.
    EXPECT_DOUBLE_EQ(HourGlassPaint::shapes(400.0, 400.0, 0.5).strokeWidth, 8.0);
}

TEST_F(SpinKitTest, WanderingCubesReturnToTheirCornersEachCycle) {
    struct Case {
        double t;
        QPointF moveA, moveB;
        double scale;
    };
    // Each quarter moves both cubes along one edge of a square with side 30, always half a cycle
    // apart from each other. The scale dips to 0.5 at the odd quarters.
    const Case cases[] = {
        // At 0.25, A has gone down to the bottom-right and B right to the top-right.
        {0.0, {0, 0}, {0, 0}, 1.0},     {0.25, {0, 30}, {30, 0}, 0.5}, {0.5, {-30, 30}, {30, 30}, 1.0},
        {0.75, {-30, 0}, {0, 30}, 0.5}, {1.0, {0, 0}, {0, 0}, 1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.t);
        const auto pose = detail::wanderingCubesPose(c.t, 30.0);
        EXPECT_NEAR(pose.moveA.x(), c.moveA.x(), 1e-9);
        EXPECT_NEAR(pose.moveA.y(), c.moveA.y(), 1e-9);
        EXPECT_NEAR(pose.moveB.x(), c.moveB.x(), 1e-9);
        EXPECT_NEAR(pose.moveB.y(), c.moveB.y(), 1e-9);
        EXPECT_NEAR(pose.scale, c.scale, 1e-9);
    }
    // Just before the restart both are almost home, so the jump back to t = 0 is seamless.
    const auto late = detail::wanderingCubesPose(0.999, 30.0);
    // A linear last quarter would still be 30 * 0.001 / 0.25 = 0.12 away, so the limit of 0.1 also
    // demands that the movement eases out.
    EXPECT_LT(std::hypot(late.moveA.x(), late.moveA.y()), 0.1);
    EXPECT_LT(std::hypot(late.moveB.x(), late.moveB.y()), 0.1);
}

TEST_F(SpinKitTest, ScaleYWidgetScalesItsChildVerticallyAboutItsCentre) {
    toolkit::AnimationController controller(1000ms);
    controller.setValue(0.5);
    const ScaleYWidget bar([](QPainter& painter, const QRectF& box) { painter.fillRect(box, Qt::white); },
                           std::make_shared<toolkit::Tween<double>>(0.0, 1.0), controller);
    QImage image(40, 40, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    // The tween gives 0.5, so the box from y = 0 to 40 shrinks about y = 20 to 10 to 30. Rows 5
    // and 35 stay empty while 15 and 25 are filled; scaling about the top edge would fill row 5
    // instead.
    bar.paint(painter, QRectF(10, 0, 20, 40));
    painter.end();
    EXPECT_EQ(qAlpha(image.pixel(20, 5)), 0);
    EXPECT_EQ(qAlpha(image.pixel(20, 15)), 255);
    EXPECT_EQ(qAlpha(image.pixel(20, 25)), 255);
    EXPECT_EQ(qAlpha(image.pixel(20, 35)), 0);
    EXPECT_EQ(qAlpha(image.pixel(5, 20)), 0);  // unscaled horizontally
    // Scaled horizontally too, the bar would span only 15 to 25 and column 12 would be empty.
    EXPECT_EQ(qAlpha(image.pixel(12, 20)), 255);
}

TEST_F(SpinKitTest, EverySpinnerTicksOnlyWhileShownAndRepaintsOnlyItself) {
    // A window with the spinner and a neighbour that counts its paints.
    class Neighbour : public QWidget {
    public:
        int paints = 0;

    protected:
        void paintEvent(QPaintEvent*) override { ++paints; }
    };

    for (const auto& entry : spinners_test::spinnerCatalogue()) {
        SCOPED_TRACE(entry.member);
        QWidget window;
        window.resize(200, 100);
        auto* neighbour = new Neighbour;
        neighbour->setParent(&window);
        // The neighbour ends at x = 60 and the spinner starts at x = 100, so no pixel is shared
        // and a repaint of one has no need to reach the other.
        neighbour->setGeometry(0, 0, 60, 60);
        SpinKitWidget* spinner = entry.make(Qt::white, 40.0);
        // The window becomes the parent of both widgets and deletes them at the end of each round.
        spinner->setParent(&window);
        spinner->move(100, 10);
        spinner->resize(spinner->sizeHint());

        for (auto* controller : spinner->controllers()) EXPECT_FALSE(controller->isTicking());
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        const auto anyTicking = [spinner] {
            for (auto* controller : spinner->controllers())
                if (controller->isTicking()) return true;
            return false;
        };
        ASSERT_TRUE(QTest::qWaitFor(anyTicking, 2000));

        // A few frames of the spinner repaint it alone.
        const int paintsBefore = neighbour->paints;
        int ticks = 0;
        for (auto* controller : spinner->controllers()) controller->addListener([&ticks] { ++ticks; });
        ASSERT_TRUE(QTest::qWaitFor([&] { return ticks >= 5; }, 3000));
        QCoreApplication::processEvents();  // the paints of those frames
        EXPECT_EQ(neighbour->paints, paintsBefore);

        spinner->hide();
        for (auto* controller : spinner->controllers()) EXPECT_FALSE(controller->isTicking());
    }
}

// Counts the pixels drawn, and those that are not the colour white at some opacity.
struct Drawn {
    int visible = 0;
    int notWhite = 0;
};

// Expects 32 bits per pixel in premultiplied form, as renderSpinner() produces, because it reads
// the scan lines as raw QRgb words.
Drawn drawnPixels(const QImage& image) {
    Drawn drawn;
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = line[x];  // premultiplied: white at alpha a is (a, a, a, a)
            if (qAlpha(pixel) > 0) ++drawn.visible;
            // (128, 128, 128, 128) is half-transparent white and passes; (128, 128, 128, 255) is
            // opaque grey and counts. A fully transparent pixel is all zeros and passes too.
            if (qRed(pixel) != qAlpha(pixel) || qGreen(pixel) != qAlpha(pixel) || qBlue(pixel) != qAlpha(pixel))
                ++drawn.notWhite;
        }
    }
    return drawn;
}

TEST_F(SpinKitTest, OddSizesAndColoursDrawWithoutHarm) {
    for (const auto& entry : spinners_test::spinnerCatalogue()) {
        SCOPED_TRACE(entry.member);
        // The temporary unique_ptr deletes this reference spinner as soon as its size hint has
        // been copied.
        const QSize hintAt40 = std::unique_ptr<SpinKitWidget>(entry.make(Qt::white, 40.0))->sizeHint();
        for (double size : {0.0, 1.0, 7.5, 40.0, 300.0}) {
            SCOPED_TRACE(size);
            for (const QColor& color : {QColor(Qt::white), QColor(Qt::transparent), QColor()}) {
                std::unique_ptr<SpinKitWidget> spinner(entry.make(color, size));
                // The widget scales with its size, overflow included.
                EXPECT_NEAR(spinner->sizeHint().width(), hintAt40.width() * size / 40.0, 1.0);
                // Size hints are whole pixels, hence the tolerance of 1. A spinner 80 wide at 40
                // must be about 80 * 7.5 / 40 = 15 wide at 7.5.
                EXPECT_NEAR(spinner->sizeHint().height(), hintAt40.height() * size / 40.0, 1.0);
                int visibleOverCycle = 0;
                for (double t : {0.0, 0.33, 0.999, 1.0}) {
                    // Staggered drivers lag behind: with a stagger of 0.125, the fourth one at t =
                    // 0.33 would be at -0.045 and is held at 0.
                    spinners_test::setMoment(*spinner, entry, t);
                    const Drawn drawn = drawnPixels(renderSpinner(*spinner));
                    visibleOverCycle += drawn.visible;
                    // Nothing shows of a transparent or zero-sized spinner; a white one draws only white.
                    if (color == QColor(Qt::transparent) || size == 0.0) {
                        EXPECT_EQ(drawn.visible, 0) << t;
                    }
                    if (color == QColor(Qt::white)) {
                        EXPECT_EQ(drawn.notWhite, 0) << t;
                    }
                }
                // Pixels are summed over the four moments, because a spinner need not show at each
                // one. Sizes below 7.5 are left out, as they may cover too little to leave a
                // visible pixel.
                if (color == QColor(Qt::white) && size >= 7.5) {
                    EXPECT_GT(visibleOverCycle, 0);
                }
            }
        }
    }
}

}  // namespace
