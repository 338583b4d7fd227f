// The page's side of importing: from a parse result to the cue list painted (2,000 and 100,000
// cues) with the memory the cues take, a frame of scrolling that list, and listing a documents
// directory of 1,000 files (the lesson library's findFilesInAppDocuments).
// Run: bench/import/run <binary folder>
#include <malloc.h>
#include <tessa/channels/key_value_store.h>
#include <tessa/engine/method_channel.h>
#include <toolkit/navigator.h>
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>

#include "key_value_store_plugin.h"
#include "lessons/lesson_library.h"
#include "main.h"
#include "platform/console.h"
#include "platform/documents_directory.h"
#include "subtitles/srt_parser.h"
#include "widget/cue_list.h"
#include "widget/video_player_page.h"

namespace {

using app::detail::VideoPlayerPageState;

long rssKiB() {
    malloc_trim(0);
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly)) return -1;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toLong() * (sysconf(_SC_PAGESIZE) / 1024) : -1;
}

void settle(int ms) {
    // Sleeps in a nested event loop, handling events as they come, until the time is up.
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// A subtitle file of `count` cues, a third of them two lines long and a third Chinese.
std::string makeSrt(int count) {
    std::string text;
    text.reserve(std::size_t(count) * 90);
    char line[128];
    for (int i = 0; i < count; ++i) {
        const long start = i * 2000L, end = start + 1500;
        std::snprintf(line, sizeof line, "%d\n%02ld:%02ld:%02ld,%03ld --> %02ld:%02ld:%02ld,%03ld\n", i + 1,
                      start / 3600000, start / 60000 % 60, start / 1000 % 60, start % 1000, end / 3600000,
                      end / 60000 % 60, end / 1000 % 60, end % 1000);
        text += line;
        if (i % 3 == 0) text += "The quick brown fox jumps over the lazy dog.\n";
        if (i % 3 == 1) text += "这是第一课，我们一起学习中文。\n";
        if (i % 3 == 2) text += "A second cue that runs\nover two lines of text.\n";
        text += "\n";
    }
    return text;
}

double percentile(std::vector<double> values, double p) {
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, std::size_t(p * double(values.size())))];
}

}  // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QTemporaryDir home(QDir::tempPath() + QStringLiteral("/tessa-page-bench-XXXXXX"));
    const QString documents = home.filePath(QStringLiteral("Documents"));
    QDir().mkpath(documents);
    static auto* store = new host::KeyValueStorePlugin(home.filePath(QStringLiteral("settings.json")), nullptr);
    tessa::ChannelRegistry::instance().setHandler(
        tessa::channels::key_value_store::kName,
        [](const tessa::MethodCall& call, const tessa::MethodResult& result) { store->handle(call, result); });
    app::DocumentsDirectory::setSource([documents]() -> QCoro::Task<QString> { co_return documents; });
    int consoleLines = 0;
    app::Console::setSink([&consoleLines](const QString&) { ++consoleLines; });

    QWidget window;
    window.resize(600, 800);
    QWidget* root = app::MyApp::builder(new toolkit::Navigator(new app::VideoPlayerPage()));
    root->setParent(&window);
    root->setGeometry(window.rect());
    window.show();
    auto* page = window.findChild<VideoPlayerPageState*>();
    settle(300);  // the restore at start has run ("老哥没点击过")

    // Once, cold: the first list of the process, with its fonts (CJK included) loaded on first use.
    {
        const std::string file = makeSrt(2000);
        std::vector<app::Subtitle> cues = app::parseSrt(file);
        QElapsedTimer clock;
        clock.start();
        page->session().setCues(std::move(cues));
        window.repaint();
        std::printf("first cue list of the process (2000 cues, fonts loaded on first use): %.2f ms\n",
                    clock.nsecsElapsed() / 1e6);
        page->session().setCues({});
        window.repaint();
    }

    std::printf("parse result to cue list painted (600x800 window):\n");
    for (int count : {2000, 100000}) {
        const std::string file = makeSrt(count);
        const long before = rssKiB();
        std::vector<app::Subtitle> cues = app::parseSrt(file);
        QElapsedTimer clock;
        clock.start();
        // The page draws the session's new cues at once.
        page->session().setCues(std::move(cues));
        const double buildMs = clock.nsecsElapsed() / 1e6;
        window.repaint();
        const double ms = clock.nsecsElapsed() / 1e6;
        const long after = rssKiB();
        std::printf(
            "  %6d cues (file %.1f MiB): %.2f ms (of which model and list layout %.2f ms); memory "
            "of the shown cues %.1f MiB = %.2fx the file\n",
            count, file.size() / 1048576.0, ms, buildMs, (after - before) / 1024.0,
            (after - before) * 1024.0 / double(file.size()));
        if (count == 100000) {
            // Scrolling: frames painted at once, first in steps of a third of a row (as a wheel
            // or a drag scrolls), then in jumps of many rows (every row on screen is new).
            auto* list = window.findChild<app::CueListView*>();
            for (const auto& [name, step] :
                 {std::pair{"steps of 40 px", 40.0}, std::pair{"jumps of 4000 px", 4000.0}}) {
                std::vector<double> frames;
                for (int frame = 0; frame < 300; ++frame) {
                    page->listScroller.jumpTo(page->listScroller.offset() + step);
                    QElapsedTimer paint;
                    paint.start();
                    list->viewport()->repaint();
                    frames.push_back(paint.nsecsElapsed() / 1e6);
                }
                std::printf(
                    "  scrolling the 100000-cue list in %s: frame paint median %.3f ms, "
                    "p90 %.3f ms, p99 %.3f ms\n",
                    name, percentile(frames, 0.5), percentile(frames, 0.9), percentile(frames, 0.99));
            }
        }
        page->session().setCues({});
        window.repaint();
    }

    // A documents directory of 1,000 files: 500 videos, 300 subtitle files, 200 others.
    for (int i = 0; i < 1000; ++i) {
        const char* extension = i < 500 ? "MP4" : i < 800 ? "srt" : "txt";
        QFile file(documents + QStringLiteral("/lesson %1.%2").arg(i).arg(QLatin1String(extension)));
        file.open(QIODevice::WriteOnly);
    }
    std::vector<double> runs;
    for (int run = 0; run < 20; ++run) {
        bool done = false;
        std::size_t found = 0;
        QElapsedTimer clock;
        clock.start();
        auto list = [&]() -> QCoro::Task<> {
            found = (co_await app::LessonLibrary::findFilesInAppDocuments(QStringLiteral("MP4"))).size();
            done = true;
        };
        list();
        while (!done) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        runs.push_back(clock.nsecsElapsed() / 1e6);
        if (found != 500) std::printf("  found %zu videos, expected 500\n", found);
    }
    std::printf(
        "findFilesInAppDocuments(\"MP4\") over 1,000 files (500 found, a console line each): "
        "median %.2f ms, max %.2f ms\n",
        percentile(runs, 0.5), percentile(runs, 1.0));
    app::Console::setSink(nullptr);
    return 0;
}
