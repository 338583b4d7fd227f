// The loading overlay over the real page: the keyboard does not reach the page while it is
// present, and what changes under its box while it is fully shown shows through the box.
#include <toolkit/backdrop.h>

#include <QApplication>
#include <QTest>

#include "import_fixture.h"
#include "platform/clock.h"
#include "widget/file_sheet_content.h"
#include "zel_loading/src/widgets/container.h"
#include "zel_loading/src/widgets/indicator.h"

namespace import_test {
namespace {

using app::EasyLoading;

class LoadingOverPage : public ImportFixture {
protected:
    void SetUp() override {
        ImportFixture::SetUp();
        // A white page (daytime), so what lies under the box can be told from the box.
        app::Clock::setSource([] { return QDateTime(QDate(2026, 12, 15), QTime(12, 0)); });
        openPage();
        app::Clock::setSource(nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }

    static app::EasyLoadingContainerState* state() {
        auto& loading = EasyLoading::instance();
        return loading._key ? loading._key->currentState() : nullptr;
    }
    static QWidget* spinner() {
        auto* holder = state() ? qobject_cast<app::LoadingIndicatorState*>(state()->indicatorHolder()) : nullptr;
        return holder ? holder->spinner() : nullptr;
    }
    static bool fullyShown() {
        return state() && state()->animationController()->value() >= 1.0 && spinner() &&
               toolkit::hasBackdrop(spinner());
    }
    // The spinner's corner, where only its backdrop is painted.
    static QRgb spinnerCorner() {
        QImage image(spinner()->size(), QImage::Format_RGB32);
        image.fill(Qt::red);
        spinner()->render(&image);
        return image.pixel(1, 1);
    }
};

TEST_F(LoadingOverPage, KeysDoNotReachThePageAndComeBackAfterwards) {
    toolkit::FlatButton* importButton = page->button(3);
    // Reached with Tab, as a keyboard user reaches it: then Space presses it.
    importButton->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(testing_support::runUntil([&] { return importButton->hasFocus(); }));

    EasyLoading::show();
    ASSERT_TRUE(testing_support::runUntil(fullyShown));
    for (int key : {Qt::Key_Space, Qt::Key_Return, Qt::Key_Tab, Qt::Key_Space}) {
        QWidget* focused = QApplication::focusWidget();
        ASSERT_NE(focused, nullptr);
        EXPECT_FALSE(page->isAncestorOf(focused)) << "the page has the keyboard";
        QTest::keyClick(focused, Qt::Key(key));
    }
    testing_support::drainEvents();
    EXPECT_EQ(window->findChild<app::FileSheetContent*>(), nullptr) << "a key reached the page";

    EasyLoading::dismiss();
    ASSERT_TRUE(testing_support::runUntil(overlayGone));
    EXPECT_TRUE(importButton->hasFocus());
    QTest::keyClick(importButton, Qt::Key_Space);
    EXPECT_TRUE(testing_support::runUntil([&] { return window->findChild<app::FileSheetContent*>() != nullptr; }));
}

TEST_F(LoadingOverPage, WhatChangesUnderTheBoxShowsThrough) {
    EasyLoading::show();
    ASSERT_TRUE(testing_support::runUntil(fullyShown));
    const QRgb overWhite = spinnerCorner();
    EXPECT_GT(qRed(overWhite), 10);  // the 0.9 black box lets a little white through

    // Something dark appears under the box (a video, say) while the overlay stays.
    auto* dark = new QWidget(page);
    dark->setAutoFillBackground(true);
    QPalette palette = dark->palette();
    palette.setColor(QPalette::Window, Qt::black);
    dark->setPalette(palette);
    dark->setGeometry(page->rect());
    dark->show();
    EXPECT_TRUE(testing_support::runUntil([&] { return qRed(spinnerCorner()) < 5; }, 2000))
        << "the spinner still shows the white page behind it";
    EasyLoading::dismiss(false);
}

}  // namespace
}  // namespace import_test
