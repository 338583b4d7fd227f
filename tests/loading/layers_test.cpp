// The window's layers below the loading overlay: dialogs, bottom sheets, transient messages.
#include <qcoro/qcorotask.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "loading_fixture.h"
#include "toolkit/bottom_sheet.h"
#include "toolkit/dialog.h"

namespace loading_test {
namespace {

// Adds route helpers to the fixture. Tests reach the open route through the navigator's list and
// press its buttons by their text, so nothing here keeps pointers to dialogs that may be gone.
class Layers : public LoadingFixture {
protected:
    // The list runs from the bottom route to the topmost, so the last entry is the one in front.
    // It is nullptr with nothing open, and callers assert that before they use it.
    toolkit::Route* top() const { return navigator->routes().empty() ? nullptr : navigator->routes().back(); }

    // Searches the whole window, page included, for an exact text match. Hidden buttons are
    // skipped, and with no match the result is nullptr.
    QPushButton* button(const QString& text) const {
        for (auto* b : window.findChildren<QPushButton*>())
            if (b->text() == text && b->isVisible()) return b;
        return nullptr;
    }

    // Opens a two-button dialog and returns its future once the entrance has run to its end, so
    // that later clicks meet a dialog that is fully in.
    toolkit::Future<QVariant> openDialog(bool barrierDismissible) {
        toolkit::DialogOptions options;
        options.title = QStringLiteral("提示");
        options.titlePixelSize = 16;
        options.content = toolkit::dialogText(QStringLiteral("确定要删除这条记录吗？"));
        // The first action closes without a value, the second with "ok", which is how a test tells
        // the two apart.
        options.actions = {{QStringLiteral("取消"), [](toolkit::Route& d) { d.close(); }},
                           {QStringLiteral("确定"), [](toolkit::Route& d) { d.close(QStringLiteral("ok")); }}};
        options.barrierDismissible = barrierDismissible;
        auto future = toolkit::showDialog(page, options);
        // An ASSERT macro returns without a value and so cannot be used in a function that returns
        // a future. A dialog that never comes in is therefore recorded as a failure and the test
        // goes on.
        EXPECT_TRUE(testing_support::runUntil([&] { return routesIn(); }));
        return future;
    }
};

struct OutsideCase {
    bool dismissible;
    bool closes;
};

class DialogOutsideClick : public Layers, public ::testing::WithParamInterface<OutsideCase> {};

TEST_P(DialogOutsideClick, ClosesOnlyWhenAsked) {
    const auto result = openDialog(GetParam().dismissible);
    ASSERT_NE(top(), nullptr);
    // Near the window's corner, well away from the dialog, so the press meets the barrier.
    click(QPoint(10, 10));
    EXPECT_EQ(navigator->canPop(), !GetParam().closes);
    EXPECT_EQ(result.isCompleted(), GetParam().closes);
    // The value is read only in the closing case, because otherwise the future is still open.
    // Closing from outside gives an invalid QVariant, which differs from the "ok" of the button.
    if (GetParam().closes) {
        EXPECT_FALSE(result.value().isValid());
    }
    // The page got nothing either way.
    EXPECT_EQ(page->presses, 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, DialogOutsideClick,
                         ::testing::Values(OutsideCase{true, true}, OutsideCase{false, false}), [](const auto& info) {
                             return std::string(info.param.dismissible ? "Dismissible" : "NotDismissible");
                         });

TEST_F(Layers, DialogButtonClosesWithItsResultAndACoroutineGetsIt) {
    QVariant got;
    bool resumed = false;
    // The coroutine uses the lambda's captures after it resumes, so the closure has to be a named
    // local that lives until then. A temporary would be gone at the first suspension.
    auto waiter = [&]() -> QCoro::Task<> {
        const auto future = openDialog(true);
        const QVariant value = co_await future;
        got = value;
        resumed = true;
    };
    // A QCoro task starts running at the call, so the dialog is already open and the coroutine
    // waits at co_await when this returns. That is why the button can be looked up next.
    auto task = waiter();
    ASSERT_NE(button(QStringLiteral("确定")), nullptr);
    QTest::mouseClick(button(QStringLiteral("确定")), Qt::LeftButton);
    // The route leaves the navigator within the click itself, while the waiting coroutine may need
    // further turns of the event loop.
    EXPECT_FALSE(navigator->canPop());
    ASSERT_TRUE(testing_support::runUntil([&] { return resumed; }));
    EXPECT_EQ(got.toString(), QStringLiteral("ok"));
    // It leaves with a short fade and is then gone.
    ASSERT_TRUE(testing_support::runUntil([&] { return window.findChildren<toolkit::Route*>().empty(); }));
}

TEST_F(Layers, PopClosesTheTopmostRoute) {
    // With no route open there is nothing to pop: the page itself does not count as a route.
    EXPECT_FALSE(navigator->pop());
    const auto first = openDialog(true);
    const auto second = toolkit::showModalBottomSheet(page, {new QLabel(QStringLiteral("x")), 0.5});
    EXPECT_EQ(navigator->routes().size(), 2u);
    // The value goes to the route on top: the sheet's future completes with 42 and the dialog's
    // stays open.
    EXPECT_TRUE(navigator->pop(42));
    EXPECT_TRUE(second.isCompleted());
    EXPECT_EQ(second.value().toInt(), 42);
    EXPECT_FALSE(first.isCompleted());
    EXPECT_EQ(top()->content()->findChild<QLabel*>()->text(), QStringLiteral("提示"));
    EXPECT_TRUE(navigator->pop());
    EXPECT_TRUE(first.isCompleted());
    EXPECT_FALSE(navigator->pop());
}

TEST_F(Layers, ABarrierTakesPointerInputAndALeavingRouteDoesNot) {
    // Not dismissible, so the click below is swallowed by the barrier and does not close the
    // dialog.
    openDialog(false);
    click(QPoint(300, 750));
    wheel(QPoint(300, 750));
    EXPECT_EQ(page->presses, 0);
    EXPECT_EQ(page->wheels, 0);
    navigator->pop();
    // Leaving: the page can be used at once.
    click(QPoint(300, 750));
    EXPECT_EQ(page->presses, 1);
}

TEST_F(Layers, BottomSheetSlidesUpToItsShareOfTheWindowAndClosesOnAClickAbove) {
    auto* rows = new QWidget();
    auto* row = new QPushButton(QStringLiteral("#1"), rows);
    QVariant tapped;
    QObject::connect(row, &QPushButton::clicked, [row] { toolkit::Route::of(row)->close(QStringLiteral("#1")); });
    const auto result = toolkit::showModalBottomSheet(page, {rows, 0.7});
    ASSERT_NE(top(), nullptr);
    QWidget* sheet = top()->content();
    // Direct children only, so that the route's own controller is found and not one deeper in its
    // content.
    const auto* transition = top()->findChild<toolkit::AnimationController*>(QString(), Qt::FindDirectChildrenOnly);
    ASSERT_NE(transition, nullptr);
    // The position is sampled after the slide has begun and compared with the final one; y grows
    // downwards, so an earlier y is larger.
    ASSERT_TRUE(testing_support::runUntil([&] { return transition->value() > 0.0; }));
    const int early = sheet->y();
    ASSERT_TRUE(testing_support::runUntil([&] { return routesIn(); }));
    EXPECT_GT(early, sheet->y());  // it came up
    // A share of 0.7 of the 800 high window is 560, which puts the top edge at 240.
    EXPECT_EQ(sheet->geometry(), QRect(0, 800 - 560, 600, 560));
    EXPECT_EQ(QColor(window.grab().toImage().pixelColor(300, 790)), QColor(Qt::white));  // the card colour

    // A click inside keeps it; one above closes it.
    click(QPoint(500, 780));
    EXPECT_TRUE(navigator->canPop());
    // y 100 lies above the sheet's top edge at 240, so this hits the barrier.
    click(QPoint(300, 100));
    EXPECT_FALSE(navigator->canPop());
    EXPECT_TRUE(result.isCompleted());

    // A row can close its own sheet with a result.
    const auto second = toolkit::showModalBottomSheet(page, {new QPushButton(QStringLiteral("#2")), 0.3});
    ASSERT_TRUE(testing_support::runUntil([&] { return routesIn(); }));
    auto* other = top()->content()->findChild<QPushButton*>();
    QObject::connect(other, &QPushButton::clicked, [other] { toolkit::Route::of(other)->close(7); });
    QTest::mouseClick(other, Qt::LeftButton);
    EXPECT_EQ(second.value().toInt(), 7);
}

TEST_F(Layers, TransientMessageShowsPlainTextAtTheBottomAndGoesByItself) {
    toolkit::showTransientMessage(page, QStringLiteral("已复制到剪贴板: \n a < b <img src=x>"),
                                  std::chrono::milliseconds(3000));
    // A QPointer turns null when its widget is deleted, which is how the replacement is seen
    // further down.
    QPointer<QWidget> message = navigator->currentMessage();
    ASSERT_NE(message, nullptr);
    // QRect::bottom() is the last row inside the rectangle, hence 799 for a window 800 high.
    EXPECT_EQ(message->geometry().bottom(), 799);
    EXPECT_EQ(message->width(), 600);
    auto* label = message->findChild<QLabel*>();
    EXPECT_EQ(label->textFormat(), Qt::PlainText);
    EXPECT_EQ(label->text(), QStringLiteral("已复制到剪贴板: \n a < b <img src=x>"));

    // Above a dialog opened later, and replaced by a newer message.
    openDialog(true);
    EXPECT_EQ(window.childAt(QPoint(300, 795))->window(), &window);
    EXPECT_TRUE(message->isAncestorOf(window.childAt(message->mapTo(&window, label->geometry().center()))) ||
                window.childAt(message->mapTo(&window, label->geometry().center())) == label);
    ASSERT_TRUE(message);
    toolkit::showTransientMessage(page, QStringLiteral("请输入数字"), std::chrono::milliseconds(300));
    // The old message is already deleted when the call for the new one returns, without waiting
    // for a frame.
    EXPECT_FALSE(message);
    ASSERT_NE(navigator->currentMessage(), nullptr);
    ASSERT_TRUE(testing_support::runUntil([&] { return navigator->currentMessage() == nullptr; }, 2000));
    // The default stay is about four seconds.
    EXPECT_EQ(toolkit::kMessageDuration, std::chrono::milliseconds(4000));
}

TEST_F(Layers, DialogTextInputTakesTheFocus) {
    toolkit::DialogOptions options;
    options.title = QStringLiteral("提示");
    auto* input = new QLineEdit();
    options.content = input;
    options.actions = {{QStringLiteral("取消"), [](toolkit::Route& d) { d.close(); }}};
    toolkit::showDialog(page, options);
    ASSERT_TRUE(testing_support::runUntil([&] { return routesIn(); }));
    // Checked before typing, because keyClicks sends the keys straight to the given widget and
    // would not prove the focus.
    EXPECT_TRUE(input->hasFocus());
    QTest::keyClicks(input, QStringLiteral("12"));
    EXPECT_EQ(input->text(), QStringLiteral("12"));
}

TEST_F(Layers, WithoutANavigatorNothingOpens) {
    QWidget lonely;
    const auto result = toolkit::showDialog(&lonely, {QStringLiteral("x"), 16, new QLabel(), {}, true});
    // The future comes back completed, so a caller awaiting it does not hang.
    EXPECT_TRUE(result.isCompleted());
    toolkit::showTransientMessage(&lonely, QStringLiteral("x"));
    EXPECT_EQ(navigator->currentMessage(), nullptr);
}

}  // namespace
}  // namespace loading_test
