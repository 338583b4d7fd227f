// 10,000 saveData calls in a row through ZelPreferenceDBManager and the real key-value store
// plug-in: the time the calls take to return (not waited for, as the page's callers do),
// the time until the store has taken them all, the same calls waited for one by one, and
// the file on disk afterwards (one file, the last values, written how many times).
#include <tessa/engine/method_channel.h>
#include <tessa/engine/plugin_registry.h>
#include <tessa/engine/unawaited.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <cstdio>
#include <ctime>

#include "key_value_store_file.h"
#include "key_value_store_plugin.h"
#include "zel_database/src/preference/preference_db.h"

namespace {

using app::ZelPreferenceDBManager;
constexpr int kCalls = 10'000;

double cpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec + t.tv_nsec / 1e9;
}

void turnUntil(const std::function<bool()>& condition) {
    // Sleeps in the event loop until an event comes: every step of a call ends in one.
    while (!condition()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

// The i-th call: the three kinds the system keeps, over a hundred per-video keys.
QCoro::Task<> saveCall(int i) {
    switch (i % 3) {
        case 0:
            return ZelPreferenceDBManager::saveData(QStringLiteral("click_key_video %1").arg(i % 100), i);
        case 1:
            return ZelPreferenceDBManager::saveData(QStringLiteral("click_key"), QStringLiteral("video %1").arg(i));
        default:
            return ZelPreferenceDBManager::saveData(
                QStringLiteral("video_key"),
                QStringList{QStringLiteral("video %1").arg(i - 1), QStringLiteral("video %1").arg(i)});
    }
}

QCoro::Task<> savedOneByOne(int count) {
    for (int i = 0; i < count; ++i) co_await saveCall(i);
}

}  // namespace

int main(int argc, char* argv[]) {
    QCoreApplication application(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("TessaPlayer"));
    tessa::PluginRegistrar registrar(host::KeyValueStorePlugin::kClassName, nullptr);
    host::KeyValueStorePlugin::registerWithRegistrar(&registrar);
    auto* plugin = registrar.findChild<host::KeyValueStorePlugin*>();
    const QString path = host::KeyValueStorePlugin::defaultFilePath();

    // Obtain the store first, so the figures are about the writes.
    bool ready = false;
    tessa::unawaited([](bool& ready) -> QCoro::Task<> {
        co_await ZelPreferenceDBManager::getData(QStringLiteral("click_key"), QString());
        ready = true;
    }(ready));
    turnUntil([&] { return ready; });

    // Count the replacements of the file while the calls run.
    QDir().mkpath(QFileInfo(path).absolutePath());
    int replacements = 0;
    QFileSystemWatcher watcher({QFileInfo(path).absolutePath()});
    QObject::connect(&watcher, &QFileSystemWatcher::directoryChanged, [&] { ++replacements; });

    // Like the page's callers: started and not waited for. The writes are taken in order, so
    // once a last, waited write is done, all are.
    QElapsedTimer timer;
    timer.start();
    const double cpuStart = cpuSeconds();
    for (int i = 0; i < kCalls; ++i) tessa::unawaited(saveCall(i));
    const double returnedMs = timer.nsecsElapsed() / 1e6;
    const double returnedCpuMs = (cpuSeconds() - cpuStart) * 1e3;
    bool taken = false;
    tessa::unawaited([](bool& taken) -> QCoro::Task<> {
        co_await ZelPreferenceDBManager::saveData(QStringLiteral("bench_done"), 1);
        taken = true;
    }(taken));
    turnUntil([&] { return taken; });
    const double takenMs = timer.nsecsElapsed() / 1e6;
    plugin->flushAndWait();
    const double onDiskMs = timer.nsecsElapsed() / 1e6;
    QCoreApplication::processEvents();

    std::printf("%d saveData calls, not waited for: returned after %.1f ms in all (%.2f us each; CPU time %.1f ms)\n",
                kCalls, returnedMs, returnedMs * 1000 / kCalls, returnedCpuMs);
    std::printf("  all taken by the store after %.1f ms; on disk after %.1f ms\n", takenMs, onDiskMs);
    std::printf("  folder changes seen while writing: %d (coalesced; each replacement is a create + rename)\n",
                replacements);

    QFile file(path);
    file.open(QIODevice::ReadOnly);
    QString error;
    const auto values = host::key_value_store_file::decode(file.readAll(), &error);
    // The last call of each kind: 9999 (per-video key), 9997 ("click_key"), 9998 ("video_key").
    const bool lastValues =
        values && values->value(QStringLiteral("click_key_video 99")).toLongLong() == 9999 &&
        values->value(QStringLiteral("click_key")).toString() == QStringLiteral("video 9997") &&
        values->value(QStringLiteral("video_key")).toStringList().value(1) == QStringLiteral("video 9998");
    const QStringList files = QDir(QFileInfo(path).absolutePath()).entryList(QDir::Files);
    std::printf("  files in the settings folder: %s; last values on disk: %s\n",
                qPrintable(files.join(QStringLiteral(", "))), lastValues ? "yes" : "NO");

    bool finished = false;
    timer.restart();
    tessa::unawaited([](bool& finished) -> QCoro::Task<> {
        co_await savedOneByOne(kCalls);
        finished = true;
    }(finished));
    turnUntil([&] { return finished; });
    std::printf("%d saveData calls, each waited for: %.1f ms in all (%.1f us each)\n", kCalls,
                timer.nsecsElapsed() / 1e6, timer.nsecsElapsed() / 1e3 / kCalls);
    return lastValues ? 0 : 1;
}
