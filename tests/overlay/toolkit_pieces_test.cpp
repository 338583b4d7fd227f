// The toolkit pieces under the overlay: gesture recogniser, opacity fade, play/pause icon, slider.
#include <gtest/gtest.h>
#include <toolkit/animated_play_pause_icon.h>
#include <toolkit/gesture_recognizer.h>
#include <toolkit/opacity_fade.h>
#include <toolkit/slider.h>
#include <toolkit/text_line.h>

#include <QGraphicsOpacityEffect>
#include <QMouseEvent>
#include <QTest>
#include <QWidget>

#include "support/event_loop.h"

using testing_support::runUntil;

namespace {

// Drives the toolkit widgets with synthetic mouse events and a turning event loop, then checks
// what they report back. The gesture tests go through a small harness that turns the recogniser's
// callbacks into a list of event names and two distance sums, so a whole gesture is checked by
// comparing a few values. Timed behaviour is awaited with runUntil, whose number is an upper limit
// and not a fixed delay. The redraw tests compare a render counter before and after forced
// repaints. Each test builds its own widgets, so no state passes from one to the next.
struct Recorded {
    QStringList events;
    double horizontal = 0, vertical = 0;
};

// A widget with a recogniser attached and its callbacks wired to the record. The callbacks capture
// this; the QWidget member makes an Area impossible to copy, so the captured pointer stays right
// for the object's whole life.
struct Area {
    QWidget widget;
    toolkit::GestureRecognizer* recognizer;
    Recorded seen;
    Area() {
        widget.resize(600, 337);
        recognizer = new toolkit::GestureRecognizer(&widget);
        recognizer->onTap = [this] { seen.events << "tap"; };
        recognizer->onDoubleTap = [this] { seen.events << "double"; };
        recognizer->onHorizontalDragStart = [this](QPointF) { seen.events << "hstart"; };
        // Updates are added up and not listed as events, so the expected list does not depend on
        // how many moves a drag takes. Steps of -50 and +50 sum to 0.
        recognizer->onHorizontalDragUpdate = [this](double d) { seen.horizontal += d; };
        recognizer->onHorizontalDragEnd = [this] { seen.events << "hend"; };
        recognizer->onVerticalDragStart = [this](QPointF) { seen.events << "vstart"; };
        recognizer->onVerticalDragUpdate = [this](double d) { seen.vertical += d; };
        recognizer->onVerticalDragEnd = [this] { seen.events << "vend"; };
        widget.show();
    }
    void click(QPoint at) { QTest::mouseClick(&widget, Qt::LeftButton, {}, at); }
    // Presses at the first point, moves through the others and releases at the last one. The list
    // must not be empty, because its first point is read before the end is checked; a single point
    // gives a press and release in place.
    void dragPath(std::initializer_list<QPoint> points) {
        auto it = points.begin();
        QTest::mousePress(&widget, Qt::LeftButton, {}, *it);
        QPoint last = *it;
        // The assignment inside the call remembers the point just visited, so the release lands
        // where the last move ended.
        for (++it; it != points.end(); ++it) QTest::mouseMove(&widget, last = *it);
        QTest::mouseRelease(&widget, Qt::LeftButton, {}, last);
    }
};

TEST(GestureRecognizer, ATapWaitsForTheDoubleTapTimeout) {
    Area area;
    area.click({100, 100});
    EXPECT_TRUE(area.seen.events.isEmpty()) << "not a tap yet: a second may follow";
    // Checked straight after the click, while the tap is still held back: the running timer is
    // what will deliver it if no second click comes.
    EXPECT_TRUE(area.recognizer->tapTimer()->isActive());
    EXPECT_EQ(area.recognizer->tapTimer()->interval(), 300);
    ASSERT_TRUE(runUntil([&] { return !area.seen.events.isEmpty(); }, 2000));
    EXPECT_EQ(area.seen.events, QStringList{"tap"});
}

TEST(GestureRecognizer, TwoQuickTapsAreOneDoubleTapAndNoTap) {
    Area area;
    area.click({100, 100});
    // The second click is 2 px right of the first and 1 px below it: two clicks need not hit the
    // same pixel to pair up.
    area.click({102, 101});
    EXPECT_EQ(area.seen.events, QStringList{"double"});
    EXPECT_FALSE(area.recognizer->tapTimer()->isActive());
    // No tap follows once the double-tap wait (300 ms) is over.
    testing_support::waitThrough(std::chrono::milliseconds(400));
    EXPECT_EQ(area.seen.events, QStringList{"double"});
    // A third click starts anew.
    area.click({100, 100});
    // "double" is already in the list, so a size of 2 means that the new tap has arrived.
    ASSERT_TRUE(runUntil([&] { return area.seen.events.size() == 2; }, 2000));
    EXPECT_EQ(area.seen.events, (QStringList{"double", "tap"}));
}

TEST(GestureRecognizer, TheFirstMovementLocksTheAxis) {
    struct Case {
        const char* name;
        // An initializer_list only refers to its points. They live as long as the cases array
        // because it is brace-initialised as an aggregate; giving Case a constructor that takes
        // the list would leave it dangling.
        std::initializer_list<QPoint> path;
        QStringList events;
        double horizontal, vertical;
    };
    // The totals run from the press to the release along the locked axis. In the first case x goes
    // from 100 to 250, giving 150, and the 98 px step down in the middle adds nothing to the
    // vertical sum. In the second y goes from 100 to 160, giving 60, despite a step of 198 px
    // across.
    const Case cases[] = {
        {"mostly right, then down", {{100, 100}, {110, 102}, {140, 200}, {250, 100}}, {"hstart", "hend"}, 150, 0},
        {"mostly down, then across", {{100, 100}, {102, 110}, {300, 112}, {300, 160}}, {"vstart", "vend"}, 0, 60},
        {"left and back to the start", {{300, 100}, {250, 100}, {300, 100}}, {"hstart", "hend"}, 0, 0},
        {"a wobble under the slop is a tap", {{100, 100}, {101, 101}, {100, 100}}, {}, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Area area;
        area.dragPath(c.path);
        EXPECT_EQ(area.seen.events, c.events);
        EXPECT_DOUBLE_EQ(area.seen.horizontal, c.horizontal);
        EXPECT_DOUBLE_EQ(area.seen.vertical, c.vertical);
        // An empty list marks the tap case. The comparison above ran right after the release, when
        // the tap was still waiting for its timer, so it is awaited here.
        if (c.events.isEmpty()) {
            EXPECT_TRUE(runUntil([&] { return !area.seen.events.isEmpty(); }, 2000));
            EXPECT_EQ(area.seen.events, QStringList{"tap"});
        }
    }
}

TEST(GestureRecognizer, ACallbackMayTakeTheAreaDown) {
    auto* widget = new QWidget();
    widget->resize(200, 200);
    auto* recognizer = new toolkit::GestureRecognizer(widget);
    // Becomes null when the widget is deleted, so the last check can tell without touching freed
    // memory.
    QPointer<QWidget> alive = widget;
    recognizer->onHorizontalDragStart = [&](QPointF) { delete alive.data(); };
    widget->show();
    QTest::mousePress(widget, Qt::LeftButton, {}, {10, 10});
    // A 50 px step straight to the right starts a horizontal drag, so the widget is deleted while
    // this very event is being handled. No release follows, as there is no widget left to receive
    // it.
    QTest::mouseMove(widget, {60, 10});
    EXPECT_TRUE(alive.isNull());
}

TEST(OpacityFade, ReversesFromTheOpacityInForce) {
    QWidget widget;
    widget.resize(100, 40);
    widget.show();
    // A fade goes with its widget, so one on the stack must be declared after the widget. It is
    // then destroyed first; the other way round, the widget would try to delete a stack object.
    toolkit::OpacityFade fade(&widget, 1.0, std::chrono::milliseconds(250));
    auto* effect = qobject_cast<QGraphicsOpacityEffect*>(widget.graphicsEffect());
    ASSERT_NE(effect, nullptr);
    EXPECT_DOUBLE_EQ(effect->opacity(), 1.0);

    fade.fadeTo(false);
    // Stops somewhere inside the fade out. Where exactly depends on the timing of the ticks, so
    // the opacity reached is stored and not assumed.
    ASSERT_TRUE(runUntil([&] { return fade.currentOpacity() < 0.6; }, 2000));
    const double turnedAt = fade.currentOpacity();
    EXPECT_GT(turnedAt, 0.0);
    fade.fadeTo(true);
    // It turns back from where it stood: no jump to either end.
    EXPECT_DOUBLE_EQ(fade.currentOpacity(), turnedAt);
    // Waits for the first tick after the turn. Since the value has changed by then, the next check
    // shows that it moved up and not further down.
    ASSERT_TRUE(runUntil([&] { return fade.currentOpacity() != turnedAt; }, 2000));
    EXPECT_GE(fade.currentOpacity(), turnedAt);
    EXPECT_LT(fade.currentOpacity(), 1.0);
    ASSERT_TRUE(runUntil([&] { return !fade.isFading(); }, 2000));
    EXPECT_DOUBLE_EQ(effect->opacity(), 1.0);
    // Hidden, the widget keeps its place.
    fade.fadeTo(false);
    ASSERT_TRUE(runUntil([&] { return !fade.isFading(); }, 2000));
    EXPECT_DOUBLE_EQ(effect->opacity(), 0.0);
    // Only the opacity hides the widget. A call to hide() would make a layout close the gap.
    EXPECT_TRUE(widget.isVisible());
    EXPECT_TRUE(widget.isEnabled());
}

// A widget that takes presses, and counts them.
struct PressTaker : QWidget {
    using QWidget::QWidget;
    int presses = 0;
    void mousePressEvent(QMouseEvent* event) override {
        ++presses;
        // QWidget's own handler ignores a press, which would pass it on to the parent; accepting
        // it ends the delivery here.
        event->accept();
    }
};

TEST(OpacityFade, AFadedOutWidgetLetsThePointerThroughToWhatLiesBeneath) {
    QWidget window;
    window.resize(200, 100);
    // A sibling of the two controls, not their parent. A press that a control merely ignored would
    // go to the window, so this count rises only when the lookup passes over the control. Siblings
    // made later are stacked above it.
    auto* beneath = new PressTaker(&window);
    beneath->setGeometry(window.rect());
    auto* control = new PressTaker(&window);
    control->setGeometry(0, 0, 100, 100);
    auto* startsHidden = new PressTaker(&window);
    startsHidden->setGeometry(100, 0, 100, 100);
    toolkit::OpacityFade fade(control, 1.0, std::chrono::milliseconds(250));
    toolkit::OpacityFade hiddenFade(startsHidden, 0.0, std::chrono::milliseconds(250));
    window.show();
    // The clicks below go through windowHandle(), which exists only once the native window has
    // been created.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // Through the window, as the pointer comes: the widget under it is looked up.
    const auto click = [&](QPoint at) { QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, at); };

    click({50, 50});
    EXPECT_EQ(control->presses, 1);
    // From the start of the fade out, not only at its end.
    fade.fadeTo(false);
    ASSERT_TRUE(fade.isFading());
    click({50, 50});
    EXPECT_EQ(control->presses, 1);
    EXPECT_EQ(beneath->presses, 1);
    // Fading in, it takes presses again.
    fade.fadeTo(true);
    // No wait comes before this click: presses must count again as soon as the fade in is asked
    // for, not when it is complete.
    click({50, 50});
    EXPECT_EQ(control->presses, 2);
    EXPECT_EQ(beneath->presses, 1);
    // A fade made hidden lets the pointer through from the start.
    click({150, 50});
    EXPECT_EQ(startsHidden->presses, 0);
    EXPECT_EQ(beneath->presses, 2);
    hiddenFade.fadeTo(true);
    click({150, 50});
    EXPECT_EQ(startsHidden->presses, 1);
}

TEST(OpacityFade, AWidgetGoneMidFadeIsNoProblem) {
    auto* widget = new QWidget();
    const QPointer<toolkit::OpacityFade> fade = new toolkit::OpacityFade(widget, 1.0, std::chrono::milliseconds(250));
    fade->fadeTo(false);
    // Makes sure the animation is really under way before its widget is deleted.
    ASSERT_TRUE(runUntil([&] { return fade->currentOpacity() < 1.0; }, 2000));
    delete widget;
    EXPECT_TRUE(fade.isNull()) << "the fade goes with its widget";
    // The animation ticks go on for the others, and reach nothing of the fade that is gone.
    QWidget other;
    toolkit::OpacityFade otherFade(&other, 1.0, std::chrono::milliseconds(250));
    otherFade.fadeTo(false);
    EXPECT_TRUE(runUntil([&] { return otherFade.currentOpacity() < 1.0; }, 2000));
}

TEST(AnimatedPlayPauseIcon, MorphsFromATriangleToTwoBars) {
    const auto play = toolkit::AnimatedPlayPauseIcon::shapesAt(0.0);
    const auto pause = toolkit::AnimatedPlayPauseIcon::shapesAt(1.0);
    // Play: the two halves meet in one triangle pointing right.
    EXPECT_EQ(play[0][1], play[1][0]);
    // Point 1 of the first half meets point 0 of the second, and point 2 meets point 3, so the
    // halves share a whole edge.
    EXPECT_EQ(play[0][2], play[1][3]);
    EXPECT_EQ(play[1][1], play[1][2]) << "the tip";
    // Pause: two separate upright bars of equal size.
    EXPECT_LT(pause[0].boundingRect().right(), pause[1].boundingRect().left());
    EXPECT_EQ(pause[0].boundingRect().size(), pause[1].boundingRect().size());
    // All within the 48 x 48 design.
    for (const auto& shapes : {play, pause, toolkit::AnimatedPlayPauseIcon::shapesAt(0.5)})
        for (const QPolygonF& shape : shapes) EXPECT_TRUE(QRectF(0, 0, 48, 48).contains(shape.boundingRect()));

    // Declared before the icon, which holds its address, so that it is destroyed after the icon.
    // It is never started here; only the icon's size is checked.
    toolkit::AnimationController progress(std::chrono::milliseconds(250));
    toolkit::AnimatedPlayPauseIcon icon(&progress, 32, Qt::white);
    EXPECT_EQ(icon.size(), QSize(32, 32));
}

TEST(Slider, StartChangeEndAndAClickAtAPoint) {
    toolkit::SliderTheme theme;
    theme.trackHeight = 8;
    toolkit::Slider slider(theme);
    slider.resize(220, 48);
    slider.show();
    QStringList calls;
    slider.onChangeStart = [&](double v) { calls << QStringLiteral("start %1").arg(v); };
    slider.onChanged = [&](double v) { calls << QStringLiteral("change %1").arg(v); };
    slider.onChangeEnd = [&](double v) { calls << QStringLiteral("end %1").arg(v); };
    // The standard track leaves the thumb's radius (10) at each end: 10…210.
    EXPECT_EQ(slider.trackRect(), QRectF(10, 20, 200, 8));

    // (60 - 10) / 200 = 0.25. A click without movement still gives the full sequence of start,
    // change and end.
    QTest::mouseClick(&slider, Qt::LeftButton, {}, QPoint(60, 24));
    EXPECT_EQ(calls, (QStringList{"start 0.25", "change 0.25", "end 0.25"}));
    calls.clear();
    QTest::mousePress(&slider, Qt::LeftButton, {}, QPoint(110, 24));
    QTest::mouseMove(&slider, QPoint(160, 30));
    // Well past the track's right end at 210, so the value is held at 1. The y of 30 lies below
    // the track, which ends at 28, and does not break the drag.
    QTest::mouseMove(&slider, QPoint(400, 30));
    QTest::mouseRelease(&slider, Qt::LeftButton, {}, QPoint(400, 30));
    EXPECT_EQ(calls, (QStringList{"start 0.5", "change 0.5", "change 0.75", "change 1", "end 1"}));
    EXPECT_DOUBLE_EQ(slider.value(), 1.0);
}

TEST(Slider, DrawsItsLookOnlyWhenTheValueChanges) {
    toolkit::SliderTheme theme;
    theme.trackHeight = 8;
    toolkit::Slider slider(theme);
    slider.resize(220, 48);
    slider.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&slider));
    // An exposed window may not have been painted yet, so the first drawing is awaited before the
    // baseline is taken.
    runUntil([&] { return slider.renderCount() > 0; }, 1000);
    const int drawn = slider.renderCount();
    // repaint() paints at once, where update() would only queue a paint event, so the counter can
    // be read without turning the event loop.
    for (int i = 0; i < 5; ++i) slider.repaint();
    EXPECT_EQ(slider.renderCount(), drawn);
    slider.setValue(0.5);
    slider.repaint();
    EXPECT_EQ(slider.renderCount(), drawn + 1);
}

}  // namespace

namespace {

TEST(TextLine, DrawsItsTextOnlyWhenTheTextChanges) {
    toolkit::TextLine line(QFont(), Qt::white);
    line.setText(QStringLiteral("00:00"));
    line.resize(line.sizeHint());
    line.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&line));
    runUntil([&] { return line.renderCount() > 0; }, 1000);
    const int drawn = line.renderCount();
    for (int i = 0; i < 5; ++i) line.repaint();
    // Setting the text it already has must not count as a change, even with a repaint after it.
    line.setText(QStringLiteral("00:00"));
    line.repaint();
    EXPECT_EQ(line.renderCount(), drawn);
    line.setText(QStringLiteral("00:01"));
    line.repaint();
    EXPECT_EQ(line.renderCount(), drawn + 1);
    EXPECT_EQ(line.text(), QStringLiteral("00:01"));
}

}  // namespace
