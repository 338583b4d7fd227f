/*
 * Plays the engine's side of the channel: each method call reaches handle(), which logs it,
 * updates a Player and replies. Replies to initialize and seek are first parked in the Player,
 * then sent by releaseInitialize() and releaseSeek(), either at once or when the test asks.
 * report(), reachEnd() and reachStop() change a Player without any call and send its state as an
 * event instead. Tests set the public switches before the step that reads them, and look at calls,
 * players and disposed afterwards.
 */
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
        const QVariantMap args = call.arguments.toMap();
        const qint64 id = args.value(contract::key::kPlayerId).toLongLong();
        if (call.method == contract::method::kCreate) {
            Player p;
            p.id = _nextId++;
            p.path = args.value(contract::key::kPath).toString();
            players.insert(p.id, p);
            calls << QStringLiteral("create %1").arg(p.id);
            const qint64 texture =
                tessa::TextureRegistry::instance().registerTexture(std::make_shared<tessa::Texture>());
            result.success(QVariantMap{{contract::key::kPlayerId, p.id}, {contract::key::kTextureId, texture}});
            return;
        }
        // Logged before anything is done, so calls that fail, are held or are not implemented show
        // up too.
        calls << call.method + QStringLiteral(" %1").arg(id);
        Player& p = player(id);
        if (call.method == contract::method::kInitialize) {
            // Parked even when it is answered at once, so both cases run through the same release
            // code.
            p.heldInitialize = result;
            if (!slowPaths.contains(p.path)) releaseInitialize(id);
        } else if (call.method == contract::method::kPlay) {
            // Before initialization, play still succeeds, but the snapshot it returns says not
            // playing.
            if (p.initialized) {
                if (p.position >= p.duration) p.position = 0;  // from the end it starts at zero
                p.playing = true;
            }
            result.success(value(p));
        } else if (call.method == contract::method::kPause) {
            p.playing = false;
            result.success(value(p));
        } else if (call.method == contract::method::kSeekTo) {
            p.heldSeek = result;
            // The target is kept within the video: with a duration of 10,000,000, a request for
            // 12,000,000 lands on 10,000,000 and one for -5 on 0.
            p.heldSeekTarget = std::clamp<qint64>(args.value(contract::key::kPosition).toLongLong(), 0, p.duration);
            if (!holdSeeks) releaseSeek(id);
        } else if (call.method == contract::method::kSetSpeed) {
            p.speed = args.value(contract::key::kSpeed).toDouble();
            result.success(value(p));
        } else if (call.method == contract::method::kStopAt) {
            const qint64 at = args.value(contract::key::kPosition).toLongLong();
            // A negative position clears the stop; zero is a valid one.
            p.stopAt = at < 0 ? std::nullopt : std::optional<qint64>(at);
            result.success(value(p));
        } else if (call.method == contract::method::kPrepare) {
            p.prepared.push_back(args.value(contract::key::kPosition).toLongLong());
            result.success(value(p));
        } else if (call.method == contract::method::kDispose) {
            // The Player stays in players, so its last state can still be read after disposal.
            disposed.insert(id);
            result.success();
        } else {
            result.notImplemented();
        }
    }

    qint64 _nextId = 1;
    qint64 _seq = 0;
};

}  // namespace testing_support
