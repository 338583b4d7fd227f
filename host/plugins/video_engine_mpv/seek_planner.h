#pragma once

#include <tessa/engine/method_channel.h>

#include <QObject>
#include <QString>
#include <QTimer>
#include <array>
#include <deque>
#include <memory>
#include <utility>
#include <vector>

#include "engine_figures.h"
#include "mpv_core.h"
#include "mpv_requests.h"
#include "seek_plan.h"
#include "standby.h"

namespace host::mpv {

// Where the seeks and plays of one video go, with the standby cores that make its repeats quick.
// The instance drives it from the engine's thread and answers what it asks through Player. What
// it guarantees:
//
// - A seek to where a standby waits ready is a swap: the standby's core becomes the active core
//   at once, its frame at the target on screen, and every seek still under way ends there.
// - A seek to where a standby is still on its way waits for it, the active core held still and
//   silent meanwhile: nothing from past the cue is shown or heard. Seeks that come meanwhile end
//   where the last one goes; if the standby cannot get there, the active core seeks after all.
// - A swapped-in frame stays on screen for a frame interval (at the video's speed) before
//   playback goes on, whether the play was there before the swap or comes during that time.
//   Meanwhile, and while seeks wait for a standby, the active core's pause reports are no pause
//   of the video (holdsStill).
// - A play while the paused active core seeks waits until the seek has landed, failed or ended
//   at the end of the file: resumed earlier, mpv would show the frame after the paused one first.
//   A pause undoes such plays.
// - A standby goes to wait where playback rests after a seek (a repeat comes back there), or
//   where a caller said seeks will come (prepare). One standby decodes at a time, and none while
//   the active core seeks: a second decode beside it would slow the seek the learner waits for.
//   With the system short of memory no standby is made, and those there go.
// - Standbys let go of targets the learner has left: a seek elsewhere, playback far past them, a
//   play from the end.
class SeekPlanner {
public:
    // The instance, as the planner needs it.
    class Player {
    public:
        // A seek of the active core is sent, or its landing is being read.
        virtual bool activeSeeks() const = 0;
        // The video plays, or will once the play or pause under way is done.
        virtual bool playsOrWillPlay() const = 0;
        virtual bool atEnd() const = 0;
        // Where the last seek went; -1 before any.
        virtual qint64 lastSeekTarget() const = 0;
        // The active core seeks to `target`; `results` are answered once it lands.
        virtual void seekActive(qint64 target, std::vector<tessa::MethodResult> results) = 0;
        // A standby's core has just become the active core: its frame goes on screen.
        virtual void showFrame() = 0;
        // The video stands at `position` after a swap for a seek to `target`: `results` and the
        // seeks of the old core still under way are answered.
        virtual void swappedIn(qint64 target, qint64 position, std::vector<tessa::MethodResult> results) = 0;
        // A play that waited goes on as any play does.
        virtual void playOn(const tessa::MethodResult& result) = 0;

    protected:
        ~Player() = default;
    };

    // `owner` is the instance (the thread everything runs on); `active` is where it keeps the
    // active core, which a swap replaces. The standbys open `path` and count in `figures`.
    SeekPlanner(QObject* owner, MpvRequests& requests, Listener listener, const QString& path,
                std::shared_ptr<Figures> figures, std::unique_ptr<MpvCore>& active, Player& player);
    SeekPlanner(const SeekPlanner&) = delete;
    SeekPlanner& operator=(const SeekPlanner&) = delete;

    // What the video is: the standbys keep to it.
    void setDuration(qint64 duration);
    void setSpeed(double speed);
    // A file without a frame rate keeps the default interval for the hold.
    void setFrameRate(double fps);

    // A seek comes: first seekComing(), which ends a swapped-in frame's hold (without resuming)
    // and returns whether it was to resume; then the cores' events are read, so that what the
    // standbys did meanwhile counts; then seek(). True when the planner took the seek: a
    // standby answers it, or it joins the seeks waiting for one. Otherwise the active core is to
    // seek; `heldToPlay` says whether it resumes now that it has no hold.
    bool seekComing();
    bool seek(qint64 target, const tessa::MethodResult& result, bool heldToPlay);

    // A play. kNow: the caller plays. kOnceLanded: the planner keeps it and hands it back through
    // Player::playOn. Otherwise playback goes on by itself a moment later; the caller answers it.
    plan::PlayRoute play(const tessa::MethodResult& result);
    // A pause: playback held by the planner does not go on; returns the plays it undoes, for the
    // caller to answer.
    std::vector<tessa::MethodResult> pause();
    // A play from the end starts again at zero: standbys elsewhere let go.
    void restartFromZero();
    // Plays that waited go on once the active core no longer seeks: call once a seek of it
    // landed, failed, or ended at the end of the file.
    void playAfterSeek();

    // The active core's seek has landed: a standby goes there once playback has stayed a moment
    // (a run of seeks would otherwise make one after each landing), and what was prepared may go.
    void landed();
    // Seeks to `target` will come; only once the video is initialised. The last ones asked for
    // count, as many as there are standbys.
    void prepare(qint64 target);
    // Playback reached `position`.
    void playedTo(qint64 position);

    // The active core is held for a standby, or on a swapped-in frame's hold: its pause reports
    // are no pause of the video (the value would flicker to paused and back).
    bool holdsStill() const { return !_waiting.empty() || _resumeAfterHold; }
    // Seeks wait for a standby.
    bool seeksWait() const { return !_waiting.empty(); }

    // The standbys' events, then what they change for the seeks that wait and what was prepared.
    void readEvents();
    void renderFrames();

    // Lets go of every standby at once; nothing reaches the instance any more. Then the seeks and
    // plays still waiting are the caller's to answer.
    void release();
    std::vector<tessa::MethodResult> takeWaitingSeeks() { return std::exchange(_waiting, {}); }
    std::vector<tessa::MethodResult> takeWaitingPlays() { return std::exchange(_playsAfterSeek, {}); }

private:
    static constexpr std::size_t kStandbys = 2;  // the cue that repeats and the next one

    std::array<plan::StandbyState, kStandbys> states() const;
    bool playingAsAsked() const;
    void aim(std::size_t standby, qint64 target);
    void aimPrepared();
    void standByWhereItRests();
    void releaseStandbys();
    void wait(std::size_t standby, qint64 target, const tessa::MethodResult& result);
    void settleWaitingSeeks();
    void swap(std::size_t standby, std::vector<tessa::MethodResult> results, bool playing);
    void endHold(bool resume);
    void setActiveFlag(const char* flag, bool value);

    MpvRequests& _requests;
    std::unique_ptr<MpvCore>& _active;
    Player& _player;

    std::array<std::unique_ptr<Standby>, kStandbys> _standbys;
    std::array<quint64, kStandbys> _aimedAt{};
    quint64 _aims = 0;
    // Targets a caller said seeks will come to, oldest first, not yet given to a standby.
    std::deque<qint64> _prepared;
    QTimer _standbyDelay;

    // Seeks to the target a standby is still on its way to.
    std::vector<tessa::MethodResult> _waiting;
    std::size_t _waitingOn = 0;
    qint64 _waitingTarget = -1;
    bool _waitingPlaying = false;  // whether the video plays on once they land

    // After a swap the target's frame stays on screen for a frame interval before playback goes
    // on: the standby's frame was decoded long before, and mpv would show the next one at once,
    // too soon for any screen to show the target's.
    QTimer _hold;
    bool _resumeAfterHold = false;
    qint64 _frameInterval = 40'000;  // microseconds
    double _speed = 1;

    // Plays asked for while the paused active core seeks.
    std::vector<tessa::MethodResult> _playsAfterSeek;
};

}  // namespace host::mpv
