// Files dropped on the page or named on the command line go through the import sheet's flows:
// videos first, then subtitle files; anything else is refused with a message and changes nothing.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDropEvent>
#include <QMimeData>
#include <QTest>
#include <QUrl>
#include <functional>

#include "import/import_fixture.h"

namespace {

using import_test::ImportFixture;
using import_test::kTwoCues;
using import_test::readFile;

class FromOutside : public ImportFixture {
protected:
    void SetUp() override {
        ImportFixture::SetUp();
        openPage();
    }
    // Drops `paths` on the middle of the page as a file manager would.
    void drop(const QStringList& paths) {
        QList<QUrl> urls;
        for (const QString& path : paths) urls << QUrl::fromLocalFile(path);
        dropUrls(urls);
    }
    void dropUrls(const QList<QUrl>& urls) {
        QMimeData data;
        data.setUrls(urls);
        const QPointF at = page->rect().center();
        QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(page, &enter);
        ASSERT_TRUE(enter.isAccepted());
        QDropEvent dropped(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(page, &dropped);
    }
};

TEST_F(FromOutside, ADroppedVideoAndItsSubtitlesAreImportedVideoFirst) {
    const QString video = picked("Lesson 1.MP4");
    const QString srt = picked("Lesson 1.srt", kTwoCues);
    // The subtitle file is passed first, so the video-first order expected below cannot come from
    // the order of the drop.
    drop({srt, video});
    ASSERT_TRUE(testing_support::runUntil([&] { return shownCues() == 2 && overlayGone(); }));
    EXPECT_EQ(console.filter(QRegularExpression("^(视频|文件已复制)")),
              (QStringList{"视频路径 " + video + " ", "文件已复制到: " + documents + "/Lesson 1.MP4",
                           "视频字幕路径 " + srt + " ", "文件已复制到: " + documents + "/Lesson 1.srt"}));
    EXPECT_EQ(readFile(documents + "/Lesson 1.srt"), kTwoCues);
    EXPECT_EQ(stored(app::preference_keys::clickKey, QString()).toString(), "Lesson 1");
    EXPECT_TRUE(asked.isEmpty()) << "no file dialog for a drop";
}

// Most videos on Linux end in ".mp4": the letter case of the extension does not matter, and the
// copies keep their own names.
TEST_F(FromOutside, ExtensionsInAnyLetterCaseAreImported) {
    const QString video = picked("lower.mp4");
    const QString srt = picked("lower.SRT", kTwoCues);
    drop({srt, video});
    ASSERT_TRUE(testing_support::runUntil([&] { return shownCues() == 2 && overlayGone(); }));
    EXPECT_EQ(console.filter(QRegularExpression("^文件已复制")),
              (QStringList{"文件已复制到: " + documents + "/lower.mp4", "文件已复制到: " + documents + "/lower.SRT"}));
    EXPECT_EQ(stored(app::preference_keys::clickKey, QString()).toString(), "lower");
    EXPECT_TRUE(message().isEmpty());
}

TEST_F(FromOutside, AnythingElseIsRefusedWithAMessageAndChangesNothing) {
    const QString text = picked("notes.txt");
    // A directory with a video's extension shows that the name alone is not enough to be accepted.
    const QString folder = outside + "/folder.MP4";
    QDir().mkpath(folder);
    const QString missing = outside + "/gone.MP4";
    drop({text, folder, missing});
    ASSERT_TRUE(testing_support::runUntil([&] { return !message().isEmpty(); }));
    EXPECT_EQ(message(), "只能导入 MP4 视频和 srt 字幕: notes.txt, folder.MP4, gone.MP4");
    // Work still queued gets its chance to run first; otherwise the checks that nothing was copied
    // or logged could pass too early.
    testing_support::drainEvents();
    EXPECT_TRUE(files->copies.isEmpty());
    EXPECT_TRUE(console.filter(QRegularExpression("^(视频|文件|复制)")).isEmpty());
    EXPECT_TRUE(overlayGone());
    EXPECT_FALSE(stored(app::preference_keys::clickKey, QString()).isValid());
}

// A FIFO, a device and a name that is not UTF-8 were all told "只能导入 MP4 视频和 srt 字幕", which
// says nothing of what is wrong with them.
struct RefusedCase {
    const char* name;
    // Makes the file in `outside` and returns the URL a file manager drops for it.
    std::function<QUrl(const QString& outside)> make;
    QString message;
};

class RefusedFromOutside : public FromOutside, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(RefusedFromOutside, IsToldWhatIsWrongWithItAndChangesNothing) {
    const QUrl url = GetParam().make(outside);
    ASSERT_FALSE(url.isEmpty());
    dropUrls({url});
    ASSERT_TRUE(testing_support::runUntil([&] { return !message().isEmpty(); }));
    EXPECT_EQ(message(), GetParam().message);
    testing_support::drainEvents();
    EXPECT_TRUE(files->copies.isEmpty());
    EXPECT_TRUE(console.filter(QRegularExpression("^(视频|文件|复制)")).isEmpty());
    EXPECT_TRUE(overlayGone());
    EXPECT_FALSE(stored(app::preference_keys::clickKey, QString()).isValid());
}

INSTANTIATE_TEST_SUITE_P(
    Files, RefusedFromOutside,
    ::testing::Values(RefusedCase{"fifo",
                                  [](const QString& outside) {
                                      const QString path = outside + "/pipe.MP4";
                                      if (::mkfifo(QFile::encodeName(path).constData(), 0600) != 0) return QUrl();
                                      return QUrl::fromLocalFile(path);
                                  },
                                  "无法导入 pipe.MP4: 不是普通文件"},
                      RefusedCase{"device",
                                  [](const QString& outside) {
                                      const QString path = outside + "/null.srt";
                                      if (!QFile::link("/dev/null", path)) return QUrl();
                                      return QUrl::fromLocalFile(path);
                                  },
                                  "无法导入 null.srt: 不是普通文件"},
                      // "Leçon.MP4" written in Latin-1, as an old archive may hold it: the file is there, but the
                      // name that reaches the player is not its name.
                      RefusedCase{"nameNotUtf8",
                                  [](const QString& outside) {
                                      const QByteArray path = QFile::encodeName(outside) + "/Le\xe7on.MP4";
                                      const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL, 0600);
                                      if (fd < 0) return QUrl();
                                      ::close(fd);
                                      return QUrl::fromEncoded("file://" + QUrl::toPercentEncoding(path, "/"));
                                  },
                                  QStringLiteral("无法导入 Le\uFFFDon.MP4: 文件名不是 UTF-8 编码")}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FromOutside, AFileOfTheDocumentsDirectoryDroppedOnItselfIsKept) {
    const QString path = documents + "/Lesson 1.MP4";
    // Source and destination are the same path here, so a copy that emptied or removed its
    // destination first would lose the content compared below.
    import_test::writeFile(path, "the only copy");
    drop({path});
    ASSERT_TRUE(testing_support::runUntil([&] { return consoleHas("文件已复制到: " + path) && overlayGone(); }));
    EXPECT_EQ(readFile(path), "the only copy");
}

TEST_F(FromOutside, TwentyFilesAtOnceAreAllImportedAndTheLastVideoStays) {
    QStringList paths;
    for (int i = 0; i < 10; ++i) {
        paths << picked(QStringLiteral("第%1课.MP4").arg(i));
        paths << picked(QStringLiteral("第%1课.srt").arg(i), kTwoCues);
    }
    drop(paths);
    // Twenty imports, each with the overlay's animations, take seconds in the sanitizer build on
    // a busy machine: the bound is far beyond that, and the wait ends when they are done.
    ASSERT_TRUE(testing_support::runUntil(
        [&] { return console.filter(QRegularExpression("^文件已复制到: ")).size() == 20 && overlayGone(); }, 90000))
        << console.join(QLatin1Char('\n')).toStdString();
    for (const QString& path : paths) EXPECT_TRUE(QFile::exists(documents + "/" + QFileInfo(path).fileName()));
    EXPECT_EQ(stored(app::preference_keys::clickKey, QString()).toString(), "第9课");
    EXPECT_EQ(stored(app::preference_keys::videoKey, QStringList()).toStringList().size(), 10);
    EXPECT_EQ(shownCues(), 2);
}

TEST_F(FromOutside, SubtitlesAloneBeforeAnyVideoOnlyTellToSetOne) {
    drop({picked("Lesson 1.srt", kTwoCues)});
    // The wait compares the whole text, so a different message runs into the timeout and fails.
    ASSERT_TRUE(testing_support::runUntil([&] { return message() == "请先设视频"; }));
    EXPECT_TRUE(files->copies.isEmpty());
}

}  // namespace
