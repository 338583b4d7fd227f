#pragma once

// The page in a navigator window, and the study session it draws, with a scripted video engine, the real store plug-in
// on a file of its own, scripted files and documents folder, and the console and clipboard caught.
#include <gtest/gtest.h>
#include <tessa/channels/key_value_store.h>
#include <tessa/channels/video_engine.h>
#include <tessa/engine/errors.h>
#include <tessa/engine/method_channel.h>
#include <toolkit/completer.h>
#include <toolkit/navigator.h>

#include <QApplication>
#include <QSet>
#include <QTemporaryDir>

#include "fake_video_engine.h"
#include "key_value_store_plugin.h"
#include "platform/clipboard.h"
#include "platform/console.h"
#include "platform/documents_directory.h"
#include "platform/file_system.h"
#include "player/video_player_utils.h"
#include "study/study_session.h"
#include "study/study_settings.h"
#include "support/event_loop.h"
#include "support/store_plugin.h"
#include "support/task_runner.h"
#include "support/transient_message.h"
#include "widget/cue_list.h"
#include "widget/video_player_page.h"
#include "zel_database/src/preference/preference_db.h"

namespace cue_testing {

using namespace std::chrono_literals;
using app::Subtitle;
using app::VideoPlayerUtils;
using app::ZelPreferenceDBManager;
using app::detail::VideoPlayerPageState;
using testing_support::await;
using testing_support::drainEvents;
using testing_support::runUntil;

// Files by path, in memory. Removing a path in `failingRemovals` fails like a real delete would.
class ScriptedFileSystem : public app::FileSystem {
public:
    QSet<QString> files;
    QSet<QString> failingRemovals;
    QStringList removed;
    // While set, each removal waits for it to complete.
    std::optional<toolkit::Completer<>> gate;

    QCoro::Task<std::vector<app::DirectoryEntry>> list(QString directory) override {
        std::vector<app::DirectoryEntry> entries;
        for (const QString& path : files)
            if (path.startsWith(directory + QLatin1Char('/'))) entries.push_back({path, true});
        std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.path < b.path; });
        co_return entries;
    }
    QCoro::Task<> copy(QString, QString target) override {
        files.insert(target);
        co_return;
    }
    QCoro::Task<bool> exists(QString path) override { co_return files.contains(path); }
    QCoro::Task<> remove(QString path) override {
        if (gate) co_await gate->future();
        if (failingRemovals.contains(path)) throw app::FileSystemError(QStringLiteral("Permission denied: ") + path);
        files.remove(path);
        removed << path;
        co_return;
    }
    QCoro::Task<bool> isSpecialFile(QString) override { co_return false; }
    QCoro::Task<> removeLeftovers(QString) override { co_return; }
};

inline const QString kDocuments = QStringLiteral("/docs");

class CueTest : public ::testing::Test {
protected:
    testing_support::FakeVideoEngine engine;
    ScriptedFileSystem* files = nullptr;
    QStringList console;
    QStringList clipboard;
    bool documentsFail = false;
    std::unique_ptr<toolkit::Navigator> window;
    VideoPlayerPageState* page = nullptr;
    // The open lesson, which the page draws: what a user does to it goes here.
    app::StudySession* session = nullptr;

    // While set, every seek waits (in order of arrival) for releaseHeldSeek().
    bool holdAllSeeks = false;
    std::vector<std::pair<tessa::MethodCall, tessa::MethodResult>> heldSeeks;
    tessa::MethodCallHandler scripted;

    void releaseHeldSeek(std::size_t i) {
        engine.holdSeeks = false;
        scripted(heldSeeks.at(i).first, heldSeeks.at(i).second);
    }

    // What the engine was asked to do, in order: "seek <µs> @<plays done>", "pause", "play".
    QStringList engineLog;

    static void SetUpTestSuite() { testing_support::installStorePlugin(); }

    void SetUp() override {
        for (const QString& key : {QStringLiteral("click_key"), QStringLiteral("click_key_null"),
                                   QStringLiteral("click_key_lesson"), QStringLiteral("click_key_other")})
            await(ZelPreferenceDBManager::removeData(key));
        // Every test starts from the default study settings and no subtitle offset.
        for (const QString& key : {app::study_setting_keys::playsPerTap, app::study_setting_keys::pauseBetweenMs,
                                   app::study_setting_keys::speedPercent, app::study_setting_keys::slowEveryPlay,
                                   app::study_setting_keys::stopAtEveryCue,
                                   app::study_setting_keys::subtitleOffsetFor(QStringLiteral("null")),
                                   app::study_setting_keys::subtitleOffsetFor(QStringLiteral("lesson"))})
            await(ZelPreferenceDBManager::removeData(key));
        auto fileSystem = std::make_unique<ScriptedFileSystem>();
        files = fileSystem.get();
        app::FileSystem::setInstance(std::move(fileSystem));
        app::DocumentsDirectory::setSource([this]() -> QCoro::Task<QString> {
            if (documentsFail)
                throw tessa::PlatformError(QStringLiteral("no-documents"), QStringLiteral("cannot be read"));
            co_return kDocuments;
        });
        app::Console::setSink([this](const QString& line) { console << line; });
        app::Clipboard::setSink([this](const QString& text) { clipboard << text; });

        // Watch the engine's calls, then hand them on to the scripted engine.
        scripted = tessa::ChannelRegistry::instance().handler(tessa::channels::video_engine::kName);
        tessa::ChannelRegistry::instance().setHandler(
            tessa::channels::video_engine::kName,
            [this](const tessa::MethodCall& call, const tessa::MethodResult& result) {
                const QVariantMap args = call.arguments.toMap();
                if (call.method == QLatin1String("seekTo"))
                    engineLog << QStringLiteral("seek %1 @%2")
                                     .arg(args.value(QStringLiteral("position")).toLongLong())
                                     .arg(session ? session->cueRepeat().playsDone() : -1);
                else if (call.method == QLatin1String("pause") || call.method == QLatin1String("play"))
                    engineLog << call.method;
                if (call.method == QLatin1String("seekTo") && holdAllSeeks) {
                    heldSeeks.push_back({call, result});
                    return;
                }
                scripted(call, result);
            });

        window = std::make_unique<toolkit::Navigator>(new app::VideoPlayerPage());
        window->resize(600, 800);
        window->show();
        page = window->findChild<VideoPlayerPageState*>();
        ASSERT_NE(page, nullptr);
        session = window->findChild<app::StudySession*>();
        ASSERT_NE(session, nullptr);
        // The restore at start finds nothing to restore; what it writes is not this test's.
        ASSERT_TRUE(runUntil([&] { return console.contains(QStringLiteral("老哥没点击过")); }));
        console.clear();
    }

    void TearDown() override {
        window.reset();
        page = nullptr;
        session = nullptr;
        drainEvents();
        VideoPlayerUtils::dispose();
        drainEvents();
        app::Console::setSink(nullptr);
        app::Clipboard::setSink(nullptr);
        app::DocumentsDirectory::setSource(nullptr);
        app::FileSystem::setInstance(nullptr);
    }

    // Opens a video on the scripted engine and waits until it plays; returns its engine id.
    qint64 openVideo(const QString& path = QStringLiteral("/docs/lesson.MP4")) {
        engine.durationForNewPlayers = 600'000'000;
        testing_support::finish(VideoPlayerUtils::playVideo(path));
        engineLog.clear();
        return engine.lastId();
    }

    // Opens the lesson `name` through the session, as the records sheet does, and waits until its
    // video plays.
    void openLesson(const QString& name, const QString& path = QStringLiteral("/docs/lesson.MP4")) {
        engine.durationForNewPlayers = 600'000'000;
        session->open(name, path, true);
        ASSERT_TRUE(runUntil([&] {
            return VideoPlayerUtils::url() == path && VideoPlayerUtils::state() == app::VideoPlayerState::playing;
        }));
        drainEvents();
        engineLog.clear();
    }

    // The page's cue list, as the window shows it (none while there are no cues).
    app::CueListView* cueList() const { return window->findChild<app::CueListView*>(); }

    int count(const QString& prefix) const {
        int n = 0;
        for (const QString& line : engineLog) n += line.startsWith(prefix);
        return n;
    }

    // The transient message shown now, or an empty text.
    QString message() const { return testing_support::shownMessage(page); }

    // The route on top, or nullptr.
    toolkit::Route* topRoute() const {
        const auto& routes = window->routes();
        return routes.empty() ? nullptr : routes.back();
    }
};

}  // namespace cue_testing
