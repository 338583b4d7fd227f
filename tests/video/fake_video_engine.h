#pragma once

// A scripted video engine on the engine's channel, for the controller's unit tests.
// Replies and change reports go through the real channel and event stream, so they
// arrive on later turns of the event loop as the real plug-in's do.
#include <tessa/channels/video_engine.h>
#include <tessa/engine/event_stream.h>
#include <tessa/engine/method_channel.h>
#include <tessa/engine/texture.h>

#include <QHash>
#include <QSet>
#include <QStringList>
#include <optional>
#include <vector>

namespace testing_support {

namespace contract = tessa::channels::video_engine;

class FakeVideoEngine {
public:
    struct Player {
        qint64 id = 0;
        QString path;
        qint64 duration = 0;
        qint64 position = 0;
        bool playing = false;
        bool initialized = false;
        int width = 0;
        int height = 0;
        // Holds the reply while initialize is unanswered; empty before the call and again once it
        // is released.
        std::optional<tessa::MethodResult> heldInitialize;
        std::optional<tessa::MethodResult> heldSeek;
        qint64 heldSeekTarget = 0;
        double speed = 1.0;
        std::optional<qint64> stopAt;  // where the engine was asked to pause, not yet reached
        std::vector<qint64> prepared;  // where it was told seeks would come, oldest first
    };

    // Paths whose initialisation fails; paths whose initialisation waits for releaseInitialize().
    QSet<QString> brokenPaths;
    QSet<QString> slowPaths;
    // Read when a seek arrives: clearing it later does not answer a seek already held, which still
    // needs releaseSeek().
    bool holdSeeks = false;
    // Read when the seek is released, so it can still be changed while one is held.
    bool failSeeks = false;
    // Copied into a player when its initialize succeeds, not at create; until then its duration is
    // 0.
    qint64 durationForNewPlayers = 10'000'000;
    QSize sizeForNewPlayers{1920, 1080};

    QStringList calls;  // "method playerId"
    QSet<qint64> disposed;
    QHash<qint64, Player> players;

    FakeVideoEngine() {
        tessa::ChannelRegistry::instance().setHandler(
            contract::kName,
            [this](const tessa::MethodCall& call, const tessa::MethodResult& result) { handle(call, result); });
    }
    // The handler captured this, so it is replaced by an empty one before the object goes away.
    ~FakeVideoEngine() { tessa::ChannelRegistry::instance().setHandler(contract::kName, {}); }

    // Ids start at 1 and rise by one per create, so this is 0 while no player exists.
    qint64 lastId() const { return _nextId - 1; }
    // An unknown id inserts a default Player whose own id is 0, and such an insertion may
    // invalidate references taken earlier.
    Player& player(qint64 id) { return players[id]; }

    // The engine re-read its position (microseconds) and reports it.
    void report(qint64 id, qint64 position) {
        player(id).position = position;
        send(id);
    }
    // The end of the video: pause, then position = duration.
    void reachEnd(qint64 id) {
        // Two events go out: the first is paused at the old position, the second paused at the
        // duration. A later play then starts again from zero.
        Player& p = player(id);
        p.playing = false;
        send(id);
        p.position = p.duration;
        send(id);
    }
    // Playback reached the stop it was given: the engine pauses there by itself.
    void reachStop(qint64 id) {
        Player& p = player(id);
        if (!p.stopAt) return;
        p.position = *p.stopAt;
        // The stop is used up once reached, so a second reachStop() sends nothing until a new one
        // is set.
        p.stopAt.reset();
        p.playing = false;
        send(id);
    }
    void releaseInitialize(qint64 id) {
        Player& p = player(id);
        if (!p.heldInitialize) return;
        // The reply is copied out and the slot emptied before answering, so a repeated release
        // returns early and cannot answer twice.
        const auto result = *p.heldInitialize;
        p.heldInitialize.reset();
        if (brokenPaths.contains(p.path)) {
            result.error(QStringLiteral("not-a-video"), QStringLiteral("cannot open"));
            return;
        }
        p.initialized = true;
        p.width = sizeForNewPlayers.width();
        p.height = sizeForNewPlayers.height();
        p.duration = durationForNewPlayers;
        result.success(value(p));
    }
    void releaseSeek(qint64 id) {
        Player& p = player(id);
        if (!p.heldSeek) return;
        const auto result = *p.heldSeek;
        p.heldSeek.reset();
        // A failed seek leaves the position where it was.
        if (failSeeks) {
            result.error(QStringLiteral("seek-failed"), QStringLiteral("scripted"));
            return;
        }
        p.position = p.heldSeekTarget;
        result.success(value(p));
    }
    int count(const QString& method) const {
        int n = 0;
        // The added space makes the whole method name match: "play" counts "play 1" but not a
        // longer name that begins with it. Each match adds 1.
        for (const QString& c : calls) n += c.startsWith(method + QLatin1Char(' '));
        return n;
    }

private:
    QVariantMap value(const Player& p) {
        // Replies and events draw on one counter across all players, so each snapshot carries a
        // higher number than those built before it.
        return {{contract::key::kPlayerId, p.id},       {contract::key::kSeq, ++_seq},
                {contract::key::kDuration, p.duration}, {contract::key::kPosition, p.position},
                {contract::key::kIsPlaying, p.playing}, {contract::key::kIsInitialized, p.initialized},
                {contract::key::kWidth, p.width},       {contract::key::kHeight, p.height}};
    }
    void send(qint64 id) { tessa::EventSink(contract::kEvents).send(value(player(id))); }

    void handle(const tessa::MethodCall& call, const tessa::MethodResult& result) {
        if (call.method == contract::Create::name) return tessa::dispatch<contract::Methods>(*this, call, result);
        const qint64 id = contract::PlayerId::read(call.arguments.toMap());
        calls << call.method + QStringLiteral(" %1").arg(id);
        if (contract::Methods::contains(call.method)) return tessa::dispatch<contract::Methods>(*this, call, result);
        tessa::dispatch<contract::InstanceMethods>(*this, call, result, player(id));
    }

public:
    // The channel's methods, as dispatch hands them over. Every instance method the fake does not
    // script answers the player's value.
    using Answer = tessa::Reply<QVariantMap>;

    void handle(contract::Create, const QString& path, const Answer& result) {
        Player p;
        p.id = _nextId++;
        p.path = path;
        players.insert(p.id, p);
        calls << QStringLiteral("create %1").arg(p.id);
        const qint64 texture = tessa::TextureRegistry::instance().registerTexture(std::make_shared<tessa::Texture>());
        result.success(QVariantMap{{contract::key::kPlayerId, p.id}, {contract::key::kTextureId, texture}});
    }
    void handle(contract::Dispose, qint64 id, const tessa::Reply<void>& result) {
        disposed.insert(id);
        result.success();
    }
    void handle(contract::Initialize, Player& p, const Answer& result) {
        p.heldInitialize = result;
        if (!slowPaths.contains(p.path)) releaseInitialize(p.id);
    }
    void handle(contract::Play, Player& p, const Answer& result) {
        if (p.initialized) {
            if (p.position >= p.duration) p.position = 0;  // from the end it starts at zero
            p.playing = true;
        }
        result.success(value(p));
    }
    void handle(contract::Pause, Player& p, const Answer& result) {
        p.playing = false;
        result.success(value(p));
    }
    void handle(contract::SeekTo, Player& p, qint64 position, const Answer& result) {
        p.heldSeek = result;
        p.heldSeekTarget = std::clamp<qint64>(position, 0, p.duration);
        if (!holdSeeks) releaseSeek(p.id);
    }
    void handle(contract::SetSpeed, Player& p, double speed, const Answer& result) {
        p.speed = speed;
        result.success(value(p));
    }
    void handle(contract::StopAt, Player& p, qint64 at, const Answer& result) {
        p.stopAt = at < 0 ? std::nullopt : std::optional<qint64>(at);
        result.success(value(p));
    }
    void handle(contract::Prepare, Player& p, qint64 position, const Answer& result) {
        p.prepared.push_back(position);
        result.success(value(p));
    }
    template <typename Row, typename... ArgumentsAndAnswer>
    void handle(Row, Player& p, const ArgumentsAndAnswer&... rest) {
        std::get<sizeof...(rest) - 1>(std::tie(rest...)).success(value(p));
    }

private:
    qint64 _nextId = 1;
    qint64 _seq = 0;
};

}  // namespace testing_support
