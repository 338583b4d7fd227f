// Imports that go wrong, in the real TessaHost with real input: a FIFO picked in the file dialog
// is refused and the window stays usable; a name as long as the folder allows is imported; a
// copy killed half way leaves nothing behind once the player starts again; a cancelled video
// import leaves the video with working controls.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cmath>
#include <csignal>

#include "e2e_harness.h"
#include "end_to_end_test.h"
#include "player_page.h"
#include "video/test_videos.h"

namespace {

const QString kHost = QStringLiteral(TESSA_BIN_DIR "/TessaHost");

using e2e::importThroughTheDialog;
using e2e::PageGeometry;

QStringList hiddenEntries(const QString& folder) {
    return QDir(folder).entryList({QStringLiteral(".*")}, QDir::Files | QDir::Hidden | QDir::System);
}

// Pixels of the light blue the progress indicator turns in.
int lightBluePixels(const QImage& image) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.blue() > 200 && c.green() > 150 && c.red() < 150) ++count;
        }
    return count;
}

class ImportFaultsEndToEnd : public e2e::EndToEndTest {
protected:
    QTemporaryDir media;
    std::unique_ptr<e2e::HostSession> host;

    void startHost(const QStringList& arguments = {}) {
        host = std::make_unique<e2e::HostSession>(display, home.path(), kHost, localHour());
        ASSERT_TRUE(host->start(30000, arguments)) << host->failure().toStdString();
    }

    // Starts the host with a 3 GiB video on its command line and returns once its copy into the
    // documents folder is under way. Holes only, so the file is made at once; its copy writes
    // every byte and takes a while.
    void startCopyingABigFile() {
        const QString big = media.filePath("big.MP4");
        QFile file(big);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_TRUE(file.resize(3LL * 1024 * 1024 * 1024));
        file.close();
        QDir().mkpath(home.filePath("data/TessaPlayer/Documents"));
        startHost({big});
        const QString documents = host->documentsDirectory();
        ASSERT_TRUE(e2e::waitFor([&] { return !hiddenEntries(documents).isEmpty(); }, 30000, 5))
            << host->consoleLines().join('\n').toStdString();
    }

    // Presses "导入", picks the row and waits for the file dialog.
    std::optional<QString> openFileDialog(int row) {
        const PageGeometry page{host->windowGeometry().size()};
        bool shown = false;
        for (int attempt = 0; attempt < 4 && !shown; ++attempt) {
            host->click(page.button(3));
            shown = e2e::waitFor([&] { return e2e::sheetIsUp(host->grab(page.sheet())); }, 5000);
        }
        if (!shown || !host->waitUntilStill(page.sheet())) return std::nullopt;
        host->click(page.sheetRow(row));
        return host->waitForOtherWindow();
    }
};

// A FIFO nobody writes to once held the open, the copy and the process for good.
TEST_P(ImportFaultsEndToEnd, AFifoPickedInTheDialogIsRefusedAndTheWindowStaysUsable) {
    const QString fifo = media.filePath("x.MP4");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString video = testing_support::makeVideo(media.path(), {"Lesson 1.MP4", 320, 180, 2, false});
    ASSERT_FALSE(video.isEmpty()) << "ffmpeg failed";
    startHost();
    ASSERT_TRUE(host->waitForConsoleLine("老哥没点击过"));
    const PageGeometry page{host->windowGeometry().size()};
    const QRect bottom(0, page.window.height() - 120, page.window.width(), 120);
    const QImage before = host->grab(bottom);

    importThroughTheDialog(*host, 0, fifo);
    // The message comes up at the bottom of the window.
    ASSERT_TRUE(e2e::waitFor([&] { return host->grab(bottom) != before; }, 5000));
    ASSERT_TRUE(host->waitUntilStill(bottom));
    ASSERT_TRUE(screenshot("import-faults-1-fifo-refused"));
    EXPECT_FALSE(host->consoleLines().contains("视频路径 " + fifo + " "));
    EXPECT_TRUE(hiddenEntries(host->documentsDirectory()).isEmpty());
    EXPECT_FALSE(QFile::exists(host->documentsDirectory() + "/x.MP4"));

    // The overlay went: the buttons work, and a real video is imported.
    importThroughTheDialog(*host, 0, video);
    ASSERT_TRUE(host->waitForConsoleLine("文件已复制到: " + host->documentsDirectory() + "/Lesson 1.MP4"));

    // The window closes, and the process ends at once.
    ASSERT_TRUE(host->stop(5000));
    EXPECT_FALSE(host->errorOutput().contains("Unhandled Exception")) << host->errorOutput().toStdString();
}

// The copy's temporary name once added 13 bytes to the file's: 243 bytes and more failed.
TEST_P(ImportFaultsEndToEnd, AFileNameOf250BytesIsImported) {
    const QString name = QString(246, QLatin1Char('n')) + QStringLiteral(".MP4");
    ASSERT_EQ(QFile::encodeName(name).size(), 250);
    const QString video = testing_support::makeVideo(media.path(), {name, 320, 180, 2, false});
    ASSERT_FALSE(video.isEmpty()) << "ffmpeg failed";
    startHost();
    ASSERT_TRUE(host->waitForConsoleLine("老哥没点击过"));

    importThroughTheDialog(*host, 0, video);
    const QString copied = host->documentsDirectory() + "/" + name;
    ASSERT_TRUE(host->waitForConsoleLine(
        [&](const QString& line) { return line == "文件已复制到: " + copied || line.startsWith("复制文件时出错: "); }));
    EXPECT_TRUE(host->consoleLines().contains("文件已复制到: " + copied))
        << host->consoleLines().join('\n').toStdString();
    EXPECT_EQ(QFileInfo(copied).size(), QFileInfo(video).size());
    EXPECT_TRUE(hiddenEntries(host->documentsDirectory()).isEmpty());
    ASSERT_TRUE(e2e::waitFor(
        [&] {
            QFile file(host->configDirectory() + "/settings.json");
            return file.open(QIODevice::ReadOnly) && file.readAll().contains(QFile::encodeName(name.chopped(4)));
        },
        5000));
    ASSERT_TRUE(host->waitUntilStill(PageGeometry{host->windowGeometry().size()}.cueArea()));
    ASSERT_TRUE(screenshot("import-faults-2-long-name"));
    ASSERT_TRUE(host->stop());

    // The next start opens it.
    startHost();
    ASSERT_TRUE(host->waitForConsoleLine("老哥无字幕"));
    EXPECT_FALSE(host->consoleLines().contains("老哥没点击过"));
    ASSERT_TRUE(host->stop());
}

// kill -9 in the middle of a large copy: its temporary stays, and the next start removes it.
TEST_P(ImportFaultsEndToEnd, TheTemporaryOfACopyKilledHalfWayGoesAtTheNextStart) {
    ASSERT_NO_FATAL_FAILURE(startCopyingABigFile());
    const QString documents = host->documentsDirectory();
    ::kill(pid_t(host->processId()), SIGKILL);
    host->stop(5000);  // reaps it
    const QStringList leftovers = hiddenEntries(documents);
    ASSERT_EQ(leftovers.size(), 1) << "the copy ended before it was killed";
    EXPECT_TRUE(leftovers.first().startsWith(".tessa-import-")) << leftovers.first().toStdString();
    EXPECT_FALSE(QFile::exists(documents + "/big.MP4"));

    startHost();
    ASSERT_TRUE(host->waitForConsoleLine("老哥没点击过"));
    EXPECT_TRUE(hiddenEntries(documents).isEmpty()) << hiddenEntries(documents).join(", ").toStdString();
    ASSERT_TRUE(host->stop());
}

// Closing the window during a copy once let the copy finish while the import's keys were never
// written: the next start restored the previous video. Now the copy is abandoned at once.
TEST_P(ImportFaultsEndToEnd, ClosingTheWindowDuringACopyLeavesNoFileItDoesNotRemember) {
    ASSERT_NO_FATAL_FAILURE(startCopyingABigFile());
    const QString documents = host->documentsDirectory();
    ASSERT_TRUE(host->stop(5000)) << "the process did not end promptly";
    const bool copied = QFile::exists(documents + "/big.MP4");
    QFile settings(host->configDirectory() + "/settings.json");
    const bool remembered = settings.open(QIODevice::ReadOnly) && settings.readAll().contains("video_key");
    EXPECT_EQ(copied, remembered) << "copied " << copied << ", remembered " << remembered;
    EXPECT_TRUE(hiddenEntries(documents).isEmpty()) << hiddenEntries(documents).join(", ").toStdString();
}

// A video import cancelled in the dialog once left the page without its video view: the next
// rebuild put the progress indicator over the playing video, with no controls.
TEST_P(ImportFaultsEndToEnd, ACancelledVideoImportKeepsTheControls) {
    const QString video = media.filePath("Lesson 1.MP4");
    ASSERT_FALSE(testing_support::runFfmpeg(QStringLiteral("-f lavfi -i color=c=gray:s=320x180:r=25:d=30 "
                                                           "-c:v libx264 -preset ultrafast -pix_fmt yuv420p -f mp4"),
                                            video)
                     .isEmpty());
    const QString srt = testing_support::writeFile(media.filePath("Lesson 1.srt"),
                                                   "1\n00:00:01,000 --> 00:00:02,000\nOne\n\n"
                                                   "2\n00:00:03,000 --> 00:00:04,000\nTwo\n");
    startHost();
    ASSERT_TRUE(host->waitForConsoleLine("老哥没点击过"));
    const PageGeometry page{host->windowGeometry().size()};
    auto barsShown = [&] { return e2e::barsShownOn(host->grab(page.videoArea())); };
    auto barsHidden = [&] { return e2e::barsHiddenOn(host->grab(page.videoArea())); };

    importThroughTheDialog(*host, 0, video);
    ASSERT_TRUE(host->waitForConsoleLine("文件已复制到: " + host->documentsDirectory() + "/Lesson 1.MP4"));
    ASSERT_TRUE(e2e::waitFor(barsShown, 20000)) << "no video with bars";

    // "导入" → "导入视频", and Escape in the dialog.
    const std::optional<QString> dialog = openFileDialog(0);
    ASSERT_TRUE(dialog) << "no file dialog";
    host->focus(*dialog);
    host->key(QStringLiteral("Escape"));
    ASSERT_TRUE(host->waitForWindowGone(*dialog));

    // A subtitle import rebuilds the page.
    importThroughTheDialog(*host, 1, srt);
    ASSERT_TRUE(host->waitForConsoleLine("文件已复制到: " + host->documentsDirectory() + "/Lesson 1.srt"));
    ASSERT_TRUE(host->waitUntilStill(page.cueArea()));
    ASSERT_TRUE(screenshot("import-faults-3-after-cancel"));
    // The progress indicator would turn in the middle of the video area.
    const QRect middle(page.videoArea().center() - QPoint(60, 60), QSize(120, 120));
    EXPECT_EQ(lightBluePixels(host->grab(middle)), 0) << "the progress indicator is over the video";

    // A click on the video hides the bars and the next one shows them.
    if (!barsShown()) host->click(page.videoArea().center());
    ASSERT_TRUE(e2e::waitFor(barsShown, 3000));
    host->click(page.videoArea().center());
    ASSERT_TRUE(e2e::waitFor(barsHidden, 3000)) << "the bars did not go";
    ASSERT_TRUE(screenshot("import-faults-4-bars-hidden"));
    host->click(page.videoArea().center());
    ASSERT_TRUE(e2e::waitFor(barsShown, 3000)) << "the bars did not come back";
    EXPECT_EQ(lightBluePixels(host->grab(middle)), 0);
    ASSERT_TRUE(host->stop());
    EXPECT_FALSE(host->errorOutput().contains("Unhandled Exception")) << host->errorOutput().toStdString();
}

E2E_AT_ANY_HOUR(ImportFaultsEndToEnd);

}  // namespace
