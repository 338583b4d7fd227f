#pragma once

#include <qcoro/qcorotask.h>

#include <QObject>
#include <QString>
#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <vector>

#include "study/cue_repeat.h"
#include "study/cue_stops.h"
#include "study/study_settings.h"
#include "study/subtitle_alignment.h"
#include "subtitles/subtitle.h"

namespace app {

// The lesson open now and what the user does with it: the video's name and path, its cues as
// their file has them and as they play (scaled, then moved by the offset), the study settings,
// the repeat of a tapped cue, the stop at every cue and the row being played. It asks the
// controller for every seek, play and pause of a study step and signals what changed; the page
// only draws it.
//
// The store is written as the steps go (the cue tapped last, the offset and scale of the video,
// the settings, the open video's name), but never read back for what the session knows.
class StudySession : public QObject {
    Q_OBJECT
public:
    explicit StudySession(QObject* parent = nullptr);
    ~StudySession() override;

    // The lesson ---------------------------------------------------------------------------

    // The name the store held at start as the open video's, whether that video is still there
    // or not: records are kept under it until another lesson opens.
    void restore(std::optional<QString> name);
    // The lesson `name` opens from `path`: the controller opens the video, and the offset and
    // scale stored for the name come into force. With `remember` the name is stored as the open
    // video's. The cues stay until new ones are handed over.
    void open(QString name, QString path, bool remember);
    // The video at `path` opens before its name is known (an import plays the picked file while
    // it is copied): the name stays as it was.
    void openFile(QString path);
    // The open video is the lesson `name` from now on (an import's copy has landed): stored as
    // the open video's, its offset and scale in force.
    void remember(QString name);
    // The record `name` was deleted along with what the store kept for it: when it is the open
    // lesson, the lesson has no name from now on.
    void forget(const QString& name);
    // The open video's cues, as their file has them.
    void setCues(std::vector<Subtitle> cues);

    // The open video's base name; none before any lesson was named.
    const std::optional<QString>& name() const { return _name; }
    // The name the lesson's records are kept under: its name, "null" while it has none.
    QString recordName() const;
    // The path of the video opened last.
    const QString& path() const { return _path; }
    const std::vector<Subtitle>& cuesAsFiled() const { return _cuesAsFiled; }
    // The cues as they play: their times multiplied by the scale (the offset moves them further
    // when they are sought or shown).
    const std::vector<Subtitle>& cues() const { return _cues; }
    SubtitleTiming timing() const { return _timing; }
    const StudySettings& settings() const { return _settings; }
    const CueRepeat& cueRepeat() const { return _repeat; }
    // The stop at every cue asked of the engine now, if any.
    const std::optional<CueStop>& cueStop() const { return _stop; }
    // The row of the cue being played: the repeat's, else the one the stop is for; -1 for none.
    int playingRow() const;

    // What the user does -------------------------------------------------------------------

    // A tap on `cue`: remembered for the lesson, then played over and over as the settings say
    // (a paused video plays: the seek first, then the resume). Ends the repeat under way.
    void tap(Subtitle cue);
    // The repeat of `cue` alone, as a tap plays it, without remembering it.
    void play(Subtitle cue);
    // The cue `step` rows after the one tapped last (0: that cue again), tapped. Without a cue
    // tapped before, only a step forward has a meaning: the first cue.
    QCoro::Task<> step(int step);
    // The index of the cue tapped last for the lesson, or none. The store is read once per
    // lesson, for a cue tapped at an earlier run.
    QCoro::Task<std::optional<qint64>> rememberedCue();
    // Moves the cues `by` later (earlier when negative), or back in place without a step (the
    // file's own timing, scale and all); stored for the lesson, and said in a message.
    void shift(std::optional<std::chrono::milliseconds> by);
    // New study settings: kept, stored at once, and in force for the stops and the next tap.
    void applySettings(const StudySettings& settings);
    // Stores `timing` for the lesson `name` and puts it in force; said in a message.
    void applyTiming(const QString& name, SubtitleTiming timing);

    // Finds the open video's speech, fits the cues to it and offers the correction
    // (alignmentOffered); refusals and failures are said in a message and change nothing. One at
    // a time: asking again while one runs changes nothing.
    QCoro::Task<> align();
    void cancelAlignment();
    // The correction offered last, applied to the video it was found for (if it is still open).
    void acceptAlignment();

    // The longest offset either way.
    static constexpr std::chrono::milliseconds kMaxSubtitleOffset{60LL * 60 * 1000};

signals:
    // The cues as they play, or the offset they are shown with, changed.
    void cuesChanged();
    // The row of the cue being played changed; `playingOn` when it was reached by playing on
    // from cue to cue (the list follows it then).
    void playingRowChanged(int row, bool playingOn);
    // A step's cue, about to be played: its row is to be brought into view.
    void stepped(int row);
    // Something the user is to read now.
    void message(const QString& text);
    // The alignment runs, this far (0 … 1).
    void alignmentProgress(double fraction);
    // The alignment found a correction: the question to ask.
    void alignmentOffered(const QString& question);
    // The alignment's progress or question is over.
    void alignmentEnded();

private:
    void setName(std::optional<QString> name);
    // Reads the offset and scale stored for the lesson and puts them in force.
    QCoro::Task<> loadTiming();
    // Puts `timing` in force: the cues scaled anew if need be, and the stop moved with them.
    void useTiming(SubtitleTiming timing);
    // Asks the engine for the stop that playing from where the video stands needs now, when
    // the mode is on, the video plays and no tap's repeat runs.
    void updateStop();
    void clearStop();
    // Signals the playing row if it changed.
    void markPlayingRow();

    std::optional<QString> _name;
    QString _path;
    std::vector<Subtitle> _cuesAsFiled;
    std::vector<Subtitle> _cues;
    SubtitleTiming _timing;
    StudySettings _settings;
    CueRepeat _repeat;
    std::optional<CueStop> _stop;
    int _markedRow = -1;
    // The cue tapped last for the lesson, once known (tapped now, or read from the store).
    std::optional<std::optional<qint64>> _rememberedCue;
    // Raised to cancel the alignment running now; none while none runs.
    std::shared_ptr<std::atomic_bool> _alignCancelled;
    // The correction offered last: for which video and lesson.
    struct Offer {
        QString path;
        QString name;
        SubtitleTiming timing;
    };
    std::optional<Offer> _offer;
};

}  // namespace app
