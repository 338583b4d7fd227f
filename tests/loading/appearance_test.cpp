// The overlay's look: enumerations, theme values, the box, the spinner holder, entry animations.
#include <QLabel>
#include <QLayout>

#include "loading_fixture.h"
#include "zel_loading/src/animations/offset_animation.h"
#include "zel_loading/src/animations/opacity_animation.h"
#include "zel_loading/src/animations/scale_animation.h"
#include "zel_loading/src/spinkit/spinkit.h"
#include "zel_loading/src/theme.h"
#include "zel_loading/src/widgets/indicator.h"

namespace loading_test {
namespace {

using namespace app;

TEST(LoadingEnumerations, TextFormsAreTypeDotMember) {
    EXPECT_EQ(toString(EasyLoadingStyle::dark), "EasyLoadingStyle.dark");
    EXPECT_EQ(toString(EasyLoadingAnimationStyle::opacity), "EasyLoadingAnimationStyle.opacity");
    EXPECT_EQ(toString(EasyLoadingAnimationStyle::custom), "EasyLoadingAnimationStyle.custom");
    EXPECT_EQ(toString(EasyLoadingMaskType::clear), "EasyLoadingMaskType.clear");
    EXPECT_EQ(toString(EasyLoadingStatus::show), "EasyLoadingStatus.show");
    EXPECT_EQ(toString(EasyLoadingStatus::dismiss), "EasyLoadingStatus.dismiss");
    EXPECT_EQ(toString(EasyLoadingIndicatorType::fadingCircle), "EasyLoadingIndicatorType.fadingCircle");
    EXPECT_EQ(toString(EasyLoadingIndicatorType::pouringHourGlass), "EasyLoadingIndicatorType.pouringHourGlass");
    EXPECT_EQ(toString(EasyLoadingIndicatorType::squareCircle), "EasyLoadingIndicatorType.squareCircle");
    EXPECT_EQ(toString(SpinKitWaveType::center), "SpinKitWaveType.center");
    // Pins the last value: LoadingIndicatorTable below casts the numbers 0 to 22 to this type, so
    // a member added or moved must be matched in its tables.
    EXPECT_EQ(int(EasyLoadingIndicatorType::squareCircle), 22);
    EXPECT_EQ(int(EasyLoadingAnimationStyle::scale), 2);
}

// Checks the settings of the shared instance together with the values the theme gives for them.
// Another test that changed the instance and did not restore it would make this one fail.
TEST(LoadingTheme, SettingsAndDarkValues) {
    const EasyLoading& s = EasyLoading::instance();
    EXPECT_EQ(s.indicatorType, EasyLoadingIndicatorType::fadingCircle);
    EXPECT_EQ(s.animationStyle, EasyLoadingAnimationStyle::opacity);
    EXPECT_EQ(EasyLoadingTheme::animationDuration(), std::chrono::milliseconds(200));
    EXPECT_EQ(EasyLoadingTheme::indicatorColor(), QColor(255, 255, 255));
    // rgb() leaves the alpha out of the comparison; the next line checks it.
    EXPECT_EQ(EasyLoadingTheme::backgroundColor().rgb(), QColor(0, 0, 0).rgb());
    // The tolerance allows for alpha kept in 8 bits: 0.9 * 255 = 229.5, and both 229 / 255 = 0.898
    // and 230 / 255 = 0.902 pass.
    EXPECT_NEAR(EasyLoadingTheme::backgroundColor().alphaF(), 0.9, 0.005);
    EXPECT_EQ(EasyLoadingTheme::radius(), 5.0);
    EXPECT_EQ(EasyLoadingTheme::contentPadding(), QMargins(20, 15, 20, 15));
    EXPECT_EQ(EasyLoadingTheme::textPadding(), QMargins(0, 0, 0, 10));
    EXPECT_EQ(EasyLoadingTheme::fontSize(), 15.0);
    EXPECT_EQ(EasyLoadingTheme::lineWidth(), 4.0);
    EXPECT_EQ(EasyLoadingTheme::textAlign(), Qt::AlignHCenter);
    EXPECT_EQ(s.indicatorSize, 40.0);
    EXPECT_FALSE(EasyLoadingTheme::boxShadow());
    // The theme returns a base class pointer, so the cast shows which animation the opacity style
    // selects. A null pointer fails as well.
    EXPECT_NE(dynamic_cast<const OpacityAnimation*>(EasyLoadingTheme::loadingAnimation().get()), nullptr);
}

// What the theme must give for one mask type: the alpha of its colour, from 0 to 255, and the
// result of ignoring().
struct MaskCase {
    EasyLoadingMaskType type;
    int alpha;
    bool ignoring;
};

class MaskTypes : public ::testing::TestWithParam<MaskCase> {};
// Looked up by the position of the case, so the order must be that of the values in the
// instantiation below.
const char* const kMaskNames[] = {"none", "clear", "black"};

TEST_P(MaskTypes, ColourAndIgnoring) {
    EXPECT_EQ(EasyLoadingTheme::maskColor(GetParam().type).alpha(), GetParam().alpha);
    EXPECT_EQ(EasyLoadingTheme::ignoring(GetParam().type), GetParam().ignoring);
}

// none and clear are both fully transparent and differ only in ignoring(). black is drawn at about
// half strength, 128 of 255.
INSTANTIATE_TEST_SUITE_P(Types, MaskTypes,
                         ::testing::Values(MaskCase{EasyLoadingMaskType::none, 0, true},
                                           MaskCase{EasyLoadingMaskType::clear, 0, false},
                                           MaskCase{EasyLoadingMaskType::black, 128, false}),
                         [](const auto& info) { return std::string(kMaskNames[info.index]); });

// The margins of the layout that holds the spinner holder.
QMargins holderMargins(detail::Indicator& box) {
    // Relies on the holder's direct parent having a layout; a further widget put between them
    // would break this lookup.
    return box.holder()->parentWidget()->layout()->contentsMargins();
}

// A status to build the box with, whether a label must appear for it, and the margin expected
// around the spinner holder.
struct BoxCase {
    std::optional<QString> status;
    bool textLine;
    QMargins holderMargin;
};

class Box : public ::testing::TestWithParam<BoxCase> {};
// In the order of the cases below, which pick their name by index.
const char* const kBoxNames[] = {"WithText", "EmptyText", "NoStatus"};

TEST_P(Box, TextLineAndSpinnerMargin) {
    detail::Indicator box(std::make_shared<LoadingIndicator>(), GetParam().status);
    EXPECT_EQ(box.findChildren<QLabel*>().size(), GetParam().textLine ? 1 : 0);
    EXPECT_EQ(holderMargins(box), GetParam().holderMargin);
    // The outer margin of 50 stays the same with or without a status.
    EXPECT_EQ(box.layout()->contentsMargins(), QMargins(50, 50, 50, 50));
}

// An empty status is not the same as none. The text gives a label and 10 pixels below the spinner,
// an empty string still gives a label but no margin, and nullopt gives neither.
INSTANTIATE_TEST_SUITE_P(Statuses, Box,
                         ::testing::Values(BoxCase{QStringLiteral("加载中..."), true, QMargins(0, 0, 0, 10)},
                                           BoxCase{QString(), true, QMargins()},
                                           BoxCase{std::nullopt, false, QMargins()}),
                         [](const auto& info) { return std::string(kBoxNames[info.index]); });

TEST(LoadingBox, LooksAsSet) {
    detail::Indicator box(std::make_shared<LoadingIndicator>(), QStringLiteral("加载中..."));
    box.show();
    // The geometry read below is only valid after layout: adjustSize gives the box its size, and
    // processEvents handles the layout requests still posted.
    box.adjustSize();
    QCoreApplication::processEvents();
    auto* text = box.findChild<QLabel*>();
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->text(), QStringLiteral("加载中..."));
    // Plain text keeps markup in a status from being interpreted; it is shown as written.
    EXPECT_EQ(text->textFormat(), Qt::PlainText);
    EXPECT_EQ(text->font().pixelSize(), 15);
    EXPECT_EQ(text->palette().color(QPalette::WindowText), QColor(255, 255, 255));
    // Padding 20 left and right, 15 top and bottom around a 40 pixel spinner and the text.
    const QRect surface = box.surface()->geometry();
    const QRect holder = box.holder()->geometry();
    EXPECT_EQ(box.holder()->size(), QSize(40, 40));
    // Measured from the surface, not from the holder's parent, so this is the top padding itself.
    EXPECT_EQ(box.holder()->mapTo(box.surface(), QPoint(0, 0)).y(), 15);
    // 20 + 40 + 20 = 80 is the least width; a text wider than the spinner makes the surface wider.
    EXPECT_GE(surface.width(), 80);
    // The 10 is the margin between spinner and text, so the height is 80 plus that of the label,
    // which depends on the font.
    EXPECT_EQ(surface.height(), 15 + 40 + 10 + text->height() + 15);
    (void)holder;
}

TEST(LoadingIndicatorTable, EverySpinnerWithItsCycleAndHolderWidth) {
    // Both tables are indexed by the number of the indicator type, so their order is that of the
    // enumeration.
    const int cyclesMs[23] = {1200, 1200, 1400, 2000, 1200, 1800, 1200, 2000, 1200, 2400, 1000, 1200,
                              1200, 2400, 2400, 1200, 1200, 2400, 1200, 1200, 1800, 1200, 500};
    const double widths[23] = {40, 40, 80, 40, 50, 40, 40, 40, 40, 40, 40, 40,
                               40, 40, 40, 40, 40, 40, 40, 40, 40, 40, 40};
    for (int i = 0; i < 23; ++i) {
        const auto selection = indicatorSelection(EasyLoadingIndicatorType(i));
        // The factor widens the holder and not the spinner. With size 40, entry 2 needs a factor
        // of 2 for its 80 and entry 4 needs 1.25 for its 50; the others use 1.
        EXPECT_DOUBLE_EQ(selection.widthFactor * 40.0, widths[i]) << i;
        // make returns a widget without a parent, so the test has to delete it.
        std::unique_ptr<QWidget> widget(selection.make(Qt::white, 40.0));
        auto* spinner = dynamic_cast<SpinKitWidget*>(widget.get());
        ASSERT_NE(spinner, nullptr) << i;
        EXPECT_EQ(spinner->duration(), std::chrono::milliseconds(cyclesMs[i])) << i;
        EXPECT_EQ(spinner->color(), QColor(Qt::white)) << i;
        EXPECT_EQ(spinner->spinnerSize(), 40.0) << i;
    }
    // The cast is unchecked and relies on createWidget returning a LoadingIndicatorState. The
    // LoadingIndicator is a temporary that is gone after this line, while the widget is used
    // further.
    auto* holder = static_cast<LoadingIndicatorState*>(LoadingIndicator().createWidget());
    std::unique_ptr<QWidget> owner(holder);
    // A plain number here, the size of the spinner, and not the QSize of QWidget::size().
    EXPECT_EQ(holder->size(), 40.0);
    EXPECT_EQ(holder->color(), QColor(255, 255, 255));
    EXPECT_NE(dynamic_cast<SpinKitFadingCircle*>(holder->spinner()), nullptr);
    EXPECT_EQ(holder->sizeHint(), QSize(40, 40));
}

// Renders the wrapper of `animation` at driver value v, with the alignment given.
QImage frameOf(const EasyLoadingAnimation& animation, double v, Qt::Alignment alignment) {
    // A white stage makes fading measurable: the weaker the red child is drawn, the higher the
    // green and blue of its pixels.
    QWidget stage;
    stage.resize(200, 200);
    QPalette white = stage.palette();
    white.setColor(QPalette::Window, Qt::white);
    stage.setPalette(white);
    toolkit::AnimationController controller(std::chrono::milliseconds(200));
    auto* child = new QWidget();
    child->setFixedSize(60, 40);
    child->setAutoFillBackground(true);
    QPalette palette = child->palette();
    palette.setColor(QPalette::Window, Qt::red);
    child->setPalette(palette);
    QWidget* wrapper = animation.buildWidget(child, &controller, alignment);
    // The stage becomes the owner and deletes the wrapper when the function returns.
    wrapper->setParent(&stage);
    // Centred on the stage: 70 + 60 / 2 = 100 and 80 + 40 / 2 = 100, so at rest the box covers x
    // 70 to 129 and y 80 to 119. The pixels tested below follow from this.
    wrapper->setGeometry(70, 80, 60, 40);
    // The value is set by hand and the controller is never started, so the frame does not depend
    // on time.
    controller.setValue(v);
    QImage image(200, 200, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    // render draws the stage and its children without a window on the screen.
    stage.render(&image);
    return image;
}

TEST(EntryAnimations, WhatTheBoxDoesAtHalfWay) {
    const QImage full = frameOf(OpacityAnimation(), 1.0, Qt::AlignCenter);
    const QImage half = frameOf(OpacityAnimation(), 0.5, Qt::AlignCenter);
    // Opacity: drawn at half strength, in place.
    EXPECT_EQ(full.pixelColor(100, 100), QColor(Qt::red));
    const QColor faded = half.pixelColor(100, 100);
    // Red has no green and white has 255, so half of each gives about 128; the 4 leaves room for
    // rounding.
    EXPECT_NEAR(faded.green(), 128, 4);
    EXPECT_EQ(frameOf(OpacityAnimation(), 0.0, Qt::AlignCenter).pixelColor(100, 100), QColor(Qt::white));
    // Offset with the centre alignment: fades but does not slide.
    EXPECT_EQ(frameOf(OffsetAnimation(), 0.5, Qt::AlignCenter), half);
    // Offset at the top centre comes in from above: half its height up at half way.
    const QImage top = frameOf(OffsetAnimation(), 0.5, Qt::AlignTop | Qt::AlignHCenter);
    // Half of the height of 40 is 20, so the box now covers y 60 to 99: row 115 has become bare,
    // while row 85 is still covered.
    EXPECT_EQ(top.pixelColor(100, 115), QColor(Qt::white));
    EXPECT_NE(top.pixelColor(100, 85), QColor(Qt::white));
    // Scale: half size about the centre, half strength.
    const QImage scaled = frameOf(ScaleAnimation(), 0.5, Qt::AlignCenter);
    // At half size the box is 30 by 20 and covers x 85 to 114 and y 90 to 109. This point lies
    // inside the full box but outside the scaled one.
    EXPECT_EQ(scaled.pixelColor(75, 85), QColor(Qt::white));
    EXPECT_NEAR(scaled.pixelColor(100, 100).green(), 128, 4);
}

}  // namespace
}  // namespace loading_test
