#pragma once

// The page in a window built as the application builds it (loading root, navigator, page), with
// scripted seams: a file dialog that answers from a queue, a documents directory in a temporary
// folder, a file system that fails copies on demand, the console
// collected in a list, a scripted video engine and the real preference store on a private file.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <tessa/channels/key_value_store.h>
#include <tessa/engine/frame_scheduler.h>
#include <tessa/engine/method_channel.h>
#include <toolkit/navigator.h>

#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <deque>
#include <optional>

#include "key_value_store_plugin.h"
#include "main.h"
#include "platform/console.h"
#include "platform/documents_directory.h"
#include "platform/file_picker.h"
#include "platform/file_system.h"
#include "player/video_player_utils.h"
#include "support/event_loop.h"
#include "support/store_plugin.h"
#include "support/task_runner.h"
#include "support/transient_message.h"
#include "video/fake_video_engine.h"
#include "widget/cue_list.h"
#include "widget/video_player_page.h"
#include "zel_database/src/preference/preference_db.h"
#include "zel_loading/src/easy_loading.h"

namespace import_test {

using app::detail::VideoPlayerPageState;

// The real file system, except that a copy can be made to fail with a given error.
class ScriptedFileSystem : public app::FileSystem {
public:
    QString copyError;
    int copyOsError = 0;  // the system's error number behind copyError
    QStringList copies;   // "source -> target"

    QCoro::Task<std::vector<app::DirectoryEntry>> list(QString directory) override { return _real->list(directory); }
    QCoro::Task<> copy(QString source, QString target) override {
        copies << source + QStringLiteral(" -> ") + target;
        if (!copyError.isEmpty()) throw app::FileSystemError(copyError, copyOsError);
        co_await _real->copy(source, target);
    }
    QCoro::Task<bool> exists(QString path) override { return _real->exists(path); }
    QCoro::Task<> remove(QString path) override { return _real->remove(path); }
    QCoro::Task<bool> isSpecialFile(QString path) override { return _real->isSpecialFile(path); }
    QCoro::Task<> removeLeftovers(QString directory) override { return _real->removeLeftovers(directory); }

private:
    std::unique_ptr<app::FileSystem> _real = app::FileSystem::makeReal();
};

inline void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(bytes);
}

inline QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Two cues, one of two lines, one Chinese.
inline const QByteArray kTwoCues =
    "1\n00:00:01,000 --> 00:00:04,000\nHello\nworld\n\n2\n00:01:05,400 --> 00:01:07,000\n你好\n";

class ImportFixture : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString documents;  // the documents directory
    QString outside;    // where the user picks files from
    testing_support::FakeVideoEngine engine;
    ScriptedFileSystem* files = nullptr;
    std::deque<std::optional<QString>> answers;  // the dialog's answers, in order
    QStringList asked;                           // the extensions the dialog was opened for
    QStringList console;
    std::unique_ptr<QWidget> window;
    VideoPlayerPageState* page = nullptr;

    static void SetUpTestSuite() { testing_support::installStorePlugin(); }

    void SetUp() override {
        documents = dir.filePath("documents");
        outside = dir.filePath("picked from");
        QDir().mkpath(documents);
        QDir().mkpath(outside);
        testing_support::finish(app::ZelPreferenceDBManager::removeData(app::preference_keys::clickKey));
        testing_support::finish(app::ZelPreferenceDBManager::removeData(app::preference_keys::videoKey));
        app::Console::setSink([this](const QString& line) { console << line; });
        app::DocumentsDirectory::setSource([path = documents]() -> QCoro::Task<QString> { co_return path; });
        app::FilePicker::setSource([this](QString extension) -> QCoro::Task<std::optional<QString>> {
            asked << extension;
            std::optional<QString> answer;
            if (!answers.empty()) {
                answer = answers.front();
                answers.pop_front();
            }
            co_return answer;
        });
        auto scripted = std::make_unique<ScriptedFileSystem>();
        files = scripted.get();
        app::FileSystem::setInstance(std::move(scripted));
    }

    void TearDown() override {
        window.reset();
        app::EasyLoading::dismiss(false);
        testing_support::runUntil([] { return !app::EasyLoading::instance()._container; }, 1000);
        tessa::FrameScheduler::instance().attach(nullptr);
        app::VideoPlayerUtils::dispose();
        testing_support::drainEvents();  // the release calls complete
        app::Console::setSink(nullptr);
        app::DocumentsDirectory::setSource(nullptr);
        app::FilePicker::setSource(nullptr);
        app::FileSystem::setInstance(nullptr);
    }

    // Shows the window; the page's start (the restore) runs until the console settles on one
    // of its final lines or the list shows cues.
    void openPage() {
        window = std::make_unique<QWidget>();
        window->resize(600, 800);
        QWidget* root = app::MyApp::builder(new toolkit::Navigator(new app::VideoPlayerPage()));
        root->setParent(window.get());
        root->setGeometry(window->rect());
        tessa::FrameScheduler::instance().attach(window.get());
        window->show();
        page = window->findChild<VideoPlayerPageState*>();
        ASSERT_NE(page, nullptr);
    }

    QString picked(const QString& name, const QByteArray& bytes = "video bytes") {
        const QString path = outside + QLatin1Char('/') + name;
        writeFile(path, bytes);
        return path;
    }

    static bool overlayGone() { return !app::EasyLoading::instance()._container; }

    // Runs an operation of the page to its end and waits for the overlay to be gone.
    std::shared_ptr<testing_support::TaskOutcome> run(QCoro::Task<> task) {
        auto outcome = testing_support::finish(std::move(task));
        EXPECT_TRUE(outcome->done);
        EXPECT_TRUE(testing_support::runUntil(overlayGone, 2000)) << "the overlay stayed";
        return outcome;
    }

    QVariant stored(const QString& key, const QVariant& kind) {
        std::optional<QVariant> value;
        auto read = [&]() -> QCoro::Task<> { value = co_await app::ZelPreferenceDBManager::getData(key, kind); };
        testing_support::finish(read());
        return value.value_or(QVariant());
    }

    void store(const QString& key, const QVariant& value) {
        testing_support::finish(app::ZelPreferenceDBManager::saveData(key, value));
    }

    app::CueListView* cueList() const { return window->findChild<app::CueListView*>(); }
    int shownCues() const {
        app::CueListView* list = cueList();
        return list && list->isVisible() ? list->model()->rowCount() : 0;
    }
    bool consoleHas(const QString& line) const { return console.contains(line); }

    // Imports the video at `path` through the dialog and waits until the page shows its view.
    QPointer<QWidget> importShown(const QString& path) {
        answers = {path};
        run(page->_changeVideo());
        EXPECT_TRUE(testing_support::runUntil([&] { return page->playerView != nullptr; }));
        return page->playerView;
    }

    // The transient message shown now, or an empty text.
    QString message() const { return testing_support::shownMessage(page); }
};

// A FIFO at `path`: nothing ever writes to it, so a read of it would wait for good.
inline void makeFifo(const QString& path) {
    ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0) << path.toStdString();
}

}  // namespace import_test
