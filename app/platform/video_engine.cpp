/*
 * Drives one engine instance per object and mirrors its state in a local value. Commands go out
 * with the instance's id, and both their answers and the events of the shared stream end in apply,
 * which keeps the newest reading by sequence number and then runs the listeners. The id is 0 until
 * initialize has created the instance, and until then commands do nothing. The waiting tasks for
 * initialising and commands hold a shared pointer to the object, so it must be owned by one, as
 * file() ensures.
 */
#include "platform/video_engine.h"

#include <tessa/channels/video_engine.h>
#include <tessa/engine/event_stream.h>
#include <tessa/engine/method_channel.h>
#include <tessa/engine/unawaited.h>

namespace contract = tessa::channels::video_engine;

namespace app {

namespace {
const tessa::MethodChannel& channel() {
    static const tessa::MethodChannel channel(contract::kName);
    return channel;
}

// An instance method's arguments: the row's own and the instance they are for.
QVariantMap addressed(QVariantMap arguments, qint64 playerId) {
    contract::PlayerId::write(arguments, playerId);
    return arguments;
}
}  // namespace

double VideoEngineValue::aspectRatio() const {
    if (!isInitialized || size.width() == 0 || size.height() == 0) return 1.0;
    const double ratio = double(size.width()) / double(size.height());
    // Catches sides of opposite sign, which pass the zero check: 1920 by -1080 would give a
    // negative ratio. A normal 1920 by 1080 gives about 1.78.
    return ratio > 0 ? ratio : 1.0;
}

std::shared_ptr<VideoEngine> VideoEngine::file(QString path) {
    // The constructor is private, so std::make_shared cannot reach it; the shared pointer made
    // here is what shared_from_this later relies on.
    return std::shared_ptr<VideoEngine>(new VideoEngine(std::move(path)));
}

VideoEngine::VideoEngine(QString path) : _path(std::move(path)) {
    _subscription = tessa::EventStream(contract::kEvents).listen(this, [this](const QVariant& event) {
        // The stream carries events for all instances, so others are filtered out by id. The test
        // against 0 matters because an event without an id also reads as 0 and would match an
        // object not yet created.
        if (_playerId != 0 && event.toMap().value(contract::key::kPlayerId).toLongLong() == _playerId) apply(event);
    });
}

VideoEngine::~VideoEngine() {
    tessa::EventStream::cancel(_subscription);
    if (!_released && _playerId != 0) {
        // Dropped without dispose(): the engine instance must not outlive its client.
        _released = true;
        // The id is a parameter, not a capture, because a coroutine copies its parameters into its
        // own frame; the lambda and this object are both gone while the call still runs.
        tessa::unawaited(
            [](qint64 id) -> QCoro::Task<> { co_await contract::Dispose::call(channel(), id); }(_playerId));
    }
}

QCoro::Task<> VideoEngine::initialize() {
    // Passing the shared pointer into a static coroutine keeps the object alive across its waits,
    // even if the caller drops it.
    return initializeTask(shared_from_this());
}

QCoro::Task<> VideoEngine::initializeTask(std::shared_ptr<VideoEngine> self) {
    const QVariantMap created = co_await contract::Create::call(channel(), self->_path);
    self->_playerId = created.value(contract::key::kPlayerId).toLongLong();
    self->_textureId = created.value(contract::key::kTextureId).toLongLong();
    if (self->_released) {
        // Released while the instance was being created: release it now, and fail.
        self->_released = false;
        // An earlier dispose found no id and sent nothing. The flag is cleared just above because
        // dispose returns early while it is set; this call sets it again and sends the release.
        co_await self->dispose();
        throw tessa::PlatformError(QStringLiteral("released"), QStringLiteral("released before it was initialised"));
    }
    const QVariantMap value = co_await contract::Initialize::send(channel(), addressed({}, self->_playerId));
    self->apply(value);
}

QCoro::Task<> VideoEngine::play() {
    return call<contract::Play>();
}
QCoro::Task<> VideoEngine::pause() {
    return call<contract::Pause>();
}
QCoro::Task<> VideoEngine::seekTo(std::chrono::microseconds position) {
    return call<contract::SeekTo>(qint64(position.count()));
}

QCoro::Task<> VideoEngine::setSpeed(double speed) {
    return call<contract::SetSpeed>(speed);
}
QCoro::Task<> VideoEngine::stopAt(std::optional<std::chrono::microseconds> position) {
    // No position travels as -1, while a stop at 2 seconds travels as 2000000.
    return call<contract::StopAt>(position ? qint64(position->count()) : qint64(-1));
}

QCoro::Task<> VideoEngine::prepare(std::chrono::microseconds position) {
    return call<contract::Prepare>(qint64(position.count()));
}

QCoro::Task<> VideoEngine::callTask(std::shared_ptr<VideoEngine> self, QString method, QVariantMap args) {
    if (self->_playerId == 0 || self->_released) co_return;  // nothing to act on: as before initialisation
    // If dispose runs during this wait, the answer still arrives but apply discards it.
    const QVariant value = co_await channel().invoke(std::move(method), addressed(std::move(args), self->_playerId));
    self->apply(value);
}

QCoro::Task<> VideoEngine::dispose() {
    if (_released) return []() -> QCoro::Task<> { co_return; }();
    _released = true;
    _listeners.clear();
    if (_playerId == 0) return []() -> QCoro::Task<> { co_return; }();  // initializeTask releases it once created
    return [](qint64 id) -> QCoro::Task<> { co_await contract::Dispose::call(channel(), id); }(_playerId);
}

int VideoEngine::addListener(Listener listener) {
    const int id = _nextListener++;
    _listeners.emplace_back(id, std::move(listener));
    return id;
}

void VideoEngine::removeListener(int id) {
    std::erase_if(_listeners, [id](const auto& entry) { return entry.first == id; });
}

void VideoEngine::apply(const QVariant& value) {
    const QVariantMap map = value.toMap();
    const qint64 seq = map.value(contract::key::kSeq).toLongLong();
    // Answers and events can arrive out of order: with 7 held, a reading numbered 6 or 7 is
    // dropped. A map without a number reads as 0 and is dropped too, as _seq starts at 0.
    if (_released || map.isEmpty() || seq <= _seq) return;  // an older reading than the one held
    _seq = seq;
    _value.duration = std::chrono::microseconds(map.value(contract::key::kDuration).toLongLong());
    _value.position = std::chrono::microseconds(map.value(contract::key::kPosition).toLongLong());
    _value.isPlaying = map.value(contract::key::kIsPlaying).toBool();
    _value.isInitialized = map.value(contract::key::kIsInitialized).toBool();
    _value.size = QSize(map.value(contract::key::kWidth).toInt(), map.value(contract::key::kHeight).toInt());
    const auto keepAlive = shared_from_this();  // a listener may drop the last other reference
    // Listeners may add or remove entries while they run, which would invalidate iteration over
    // the live vector. The copy is walked instead, and the lookup in the live list skips those
    // removed meanwhile; added ones wait for the next change.
    const auto listeners = _listeners;
    for (const auto& [id, listener] : listeners)
        if (std::any_of(_listeners.begin(), _listeners.end(), [id = id](const auto& e) { return e.first == id; }))
            listener();
}

}  // namespace app
