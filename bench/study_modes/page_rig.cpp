/*
 * Drives the player page in a real window and keeps three records on one clock: the page's calls
 * to the engine, the engine's newest reported value and each paint of the video view. The
 * constructor puts its handlers in place before it builds the page, so the page's first calls are
 * seen too; open() then starts a video and begins recording paints. Paints and calls are only ever
 * appended, so a caller can note a size before an action and read from there afterwards.
 */
#include "page_rig.h"

#include <dlfcn.h>
#include <tessa/channels/key_value_store.h>
#include <tessa/channels/video_engine.h>
#include <tessa/engine/event_stream.h>
#include <tessa/engine/method_channel.h>
#include <tessa/engine/plugin_registry.h>
#include <tessa/engine/texture.h>
#include <tessa/engine/unawaited.h>
#include <toolkit/navigator.h>
#include <toolkit/texture_view.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEvent>

#include "bench_common.h"
#include "key_value_store_plugin.h"
#include "platform/documents_directory.h"
#include "player/video_player_utils.h"
#include "video_engine_plugin.h"
#include "widget/video_player_page.h"

namespace study_modes {

namespace contract = tessa::channels::video_engine;

// Zero is the first call, which starts the clock, so use differences between readings. Fractions
// are kept: 1,500,000 ns gives 1.5.
double now() {
    static QElapsedTimer clock = [] {
        QElapsedTimer started;
        started.start();
        return started;
    }();
    return double(clock.nsecsElapsed()) / 1e6;
}

PageRig::PageRig() {
    // The store on a file of its own, never the user's settings; an empty documents folder.
    auto* store = new host::KeyValueStorePlugin(_folder.filePath(QStringLiteral("settings.json")), this);
    tessa::ChannelRegistry::instance().setHandler(
        tessa::channels::key_value_store::kName,
        [store](const tessa::MethodCall& call, const tessa::MethodResult& result) { store->handle(call, result); });
    app::DocumentsDirectory::setSource([dir = _folder.path()]() -> QCoro::Task<QString> { co_return dir; });
    _registrar = new tessa::PluginRegistrar(QStringLiteral("VideoEnginePlugin"), nullptr);
    host::VideoEnginePlugin::registerWithRegistrar(_registrar);
    // Wraps whatever handler the channel has at this moment, so the plug-in has to be registered
    // first.
    watchEngineCalls();
    tessa::EventStream(contract::kEvents).listen(this, [this](const QVariant& event) {
        const QVariantMap value = event.toMap();
        const qint64 seq = value.value(contract::key::kSeq).toLongLong();
        // Equal numbers are dropped as well: after 5, another 5 or a late 4 changes nothing. The
        // initial -1 lets a first reading numbered 0 through.
        if (seq <= _value.seq) return;  // an older reading
        const bool playing = value.value(contract::key::kIsPlaying).toBool();
        // Compared with the last accepted reading, before it is overwritten below; repeated paused
        // readings count once.
        if (_value.playing && !playing) ++_pausesSeen;
        _value = {seq, value.value(contract::key::kPosition).toLongLong(), playing, now()};
    });

    _window = new toolkit::Navigator(new app::VideoPlayerPage());
    _window->resize(600, 800);
    _window->show();
    _page = _window->findChild<app::detail::VideoPlayerPageState*>();
}

PageRig::~PageRig() {
    if (_view) _view->removeEventFilter(this);
    app::VideoPlayerUtils::dispose();
    auto* plugin = _registrar->findChild<host::VideoEnginePlugin*>();
    // Gives the engine up to 5 s to let go of its instances while the window and the plug-in still
    // exist; after that the teardown goes on regardless.
    bench::waitUntil([&] { return !plugin || plugin->liveInstances() == 0; }, 5000);
    delete _window;
    delete _registrar;
    if (_engineLibrary) dlclose(_engineLibrary);
}

// The page's calls as they reach the plug-in; the plug-in may reply from its own thread, so the
// time is noted there and the rest on the UI thread.
void PageRig::watchEngineCalls() {
    const QString channel = contract::kName;
    const tessa::MethodCallHandler plugin = tessa::ChannelRegistry::instance().handler(channel);
    tessa::ChannelRegistry::instance().setHandler(
        channel, [this, plugin](const tessa::MethodCall& call, const tessa::MethodResult& result) {
            // Value requests are passed on unrecorded, so they never appear in calls().
            if (call.method == contract::Value::name) {
                plugin(call, result);
                return;
            }
            // An index, not a pointer: later calls may reallocate the vector before this reply
            // arrives. The entry is added before the plug-in runs, so even an immediate reply
            // finds it.
            const std::size_t i = _calls.size();
            _calls.push_back({call.method, call.arguments.toMap(), now()});
            plugin(call, tessa::MethodResult([this, i, result](bool ok, QVariant value, std::exception_ptr error) {
                       const double at = now();
                       QMetaObject::invokeMethod(
                           this,
                           [this, i, at, ok, value, error, result] {
                               _calls[i].repliedAt = at;
                               if (ok)
                                   result.success(value);
                               else
                                   result.error(QStringLiteral("bench"), tessa::describeError(error));
                           },
                           Qt::QueuedConnection);
                   }));
        });
}

bool PageRig::open(const QString& path) {
    tessa::unawaited(app::VideoPlayerUtils::playVideo(path));
    // The delivered view, inside the video area (under the overlay controls when they are there).
    const auto videoView = [&]() -> toolkit::TextureView* {
        QWidget* area = _page->videoArea();
        if (!area) return nullptr;
        if (auto* view = qobject_cast<toolkit::TextureView*>(area)) return view;
        return area->findChild<toolkit::TextureView*>();
    };
    bench::waitUntil([&] { return videoView() != nullptr; }, 20000);
    _view = videoView();
    if (!_view) return false;
    _texture = tessa::TextureRegistry::instance().texture(_view->textureId());
    // The engine library is loaded by now, at the open: its figures are read at every paint.
    const QByteArray library =
        QDir(QCoreApplication::applicationDirPath()).filePath(host::kVideoEngineLibrary).toLocal8Bit();
    // RTLD_NOLOAD yields a handle only if the library is already loaded, so the figures come from
    // the engine's own copy. Without one, figures() returns its defaults.
    _engineLibrary = dlopen(library.constData(), RTLD_NOW | RTLD_NOLOAD);
    if (_engineLibrary)
        _readFigures =
            reinterpret_cast<host::ReadVideoEngineFigures>(dlsym(_engineLibrary, host::kReadVideoEngineFigures));
    _view->installEventFilter(this);
    // Paused only once the open's own play is done: a pause before it would be undone by it.
    if (!bench::waitUntil(
            [&] { return lastFrame() > 0 && app::VideoPlayerUtils::state() == app::VideoPlayerState::playing; }, 10000))
        return false;
    return finish(app::VideoPlayerUtils::pauseVideo(), 5000) && waitUntilStill(300, 5000);
}

host::VideoEngineFigures PageRig::figures() const {
    host::VideoEngineFigures figures;
    if (_readFigures && _view) _readFigures(_view->textureId(), &figures);
    return figures;
}

// Runs before the view handles the paint; returning false lets it proceed. Repaints of the same
// frame get entries of their own, and so count as movement in waitUntilStill().
bool PageRig::eventFilter(QObject* watched, QEvent* event) {
    if (watched == _view && event->type() == QEvent::Paint && _texture) {
        const host::VideoEngineFigures engine = figures();
        _paints.push_back({now(), testing_support::readFrameNumber(_texture->currentFrame(), bench::kFrameNumberBand),
                           engine.activeAvsync});
    }
    return false;
}

// Checks whole windows of quietMs. With 250, a last paint 10 ms into a window spoils that one, and
// the next ends 490 ms after the paint. The deadline is tested only between windows, so the wait
// can overrun it by about one window.
bool PageRig::waitUntilStill(int quietMs, int timeoutMs) {
    const double deadline = now() + timeoutMs;
    while (now() < deadline) {
        const std::size_t painted = _paints.size();
        bench::waitFor(quietMs);
        if (_paints.size() == painted) return true;
    }
    return false;
}

bool PageRig::finish(QCoro::Task<> task, int timeoutMs) {
    auto done = std::make_shared<bool>(false);
    // The flag is shared because the coroutine may outlive this call after a timeout. Both values
    // are parameters, not captures: the coroutine keeps its parameters, while the lambda object is
    // gone after this statement. A task that throws never sets the flag, so the result is false
    // once the timeout passes.
    tessa::unawaited([](QCoro::Task<> task, std::shared_ptr<bool> done) -> QCoro::Task<> {
        co_await std::move(task);
        *done = true;
    }(std::move(task), done));
    return bench::waitUntil([&] { return *done; }, timeoutMs);
}

}  // namespace study_modes
