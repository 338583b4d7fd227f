// The real file-open dialog: Qt's own widget dialog, one existing file of one extension, no
// title; a typed path is picked, a cancel gives nothing.
#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "import_fixture.h"

namespace import_test {
namespace {

// Opens the application's file picker for real and operates its dialog from the test. pick() runs
// the picker as a coroutine that stores its outcome in a shared Picked, while the test finds the
// dialog among the top-level widgets, accepts or rejects it, and turns the event loop until done
// is set.
struct Picked {
    // A cancel leaves path empty, just as a dialog still open does; this flag tells them apart.
    bool done = false;
    std::optional<QString> path;
};

// Both parameters are taken by value, so the coroutine keeps its own share of the result even if
// the test returns early.
QCoro::Task<> pick(QString extension, std::shared_ptr<Picked> result) {
    result->path = co_await app::FilePicker::pickFile(extension);
    result->done = true;
}

QFileDialog* openDialog() {
    QFileDialog* dialog = nullptr;
    testing_support::runUntil([&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<QFileDialog*>(w); d && d->isVisible()) dialog = d;
        return dialog != nullptr;
    });
    return dialog;
}

TEST(RealFilePicker, PicksATypedPathAndACancelGivesNothing) {
    QTemporaryDir dir;
    const QString video = dir.filePath("Lesson 1.MP4");
    writeFile(video, "v");
    writeFile(dir.filePath("Lesson 1.srt"), "s");

    auto result = std::make_shared<Picked>();
    pick("MP4", result);
    QFileDialog* dialog = openDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->windowTitle().isEmpty());
    EXPECT_EQ(dialog->nameFilters(), QStringList{"*.MP4"});
    EXPECT_EQ(dialog->fileMode(), QFileDialog::ExistingFile);
    // This is the object name Qt's own widget dialog gives its file name field.
    auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
    ASSERT_NE(name, nullptr);
    // (Typing and Return are the end-to-end test's, on a real display.)
    name->setText(video);
    auto* buttons = dialog->findChild<QDialogButtonBox*>();
    ASSERT_NE(buttons, nullptr);
    QTest::mouseClick(buttons->button(QDialogButtonBox::Open), Qt::LeftButton);
    ASSERT_TRUE(testing_support::runUntil([&] { return result->done; }));
    EXPECT_EQ(result->path, std::optional<QString>(video));

    // A fresh result is needed: the first one already has done set and holds a path.
    result = std::make_shared<Picked>();
    pick("srt", result);
    dialog = openDialog();
    ASSERT_NE(dialog, nullptr);
    dialog->reject();
    ASSERT_TRUE(testing_support::runUntil([&] { return result->done; }));
    EXPECT_FALSE(result->path);
}

}  // namespace
}  // namespace import_test
