/*
 * Turns taps, steps, new cues and playback events into seeks, plays and stops of the video player.
 * Cues come in through setCues and are scaled into _cues; the offset is added only when a seek
 * target or a stop is worked out. A tapped cue goes to _repeat, and while that has a cue
 * updateStop asks for nothing; otherwise position and state events keep _stop in step with
 * playback. Both end in markPlayingRow, which signals a row only when it changed. Code after an
 * await must check that the session still exists and, for a lesson's stored values, that the same
 * lesson is open.
 */
#include "study/study_session.h"

#include <tessa/engine/unawaited.h>

#include <QPointer>
#include <algorithm>
#include <iterator>

#include "player/video_player_utils.h"
#include "zel_database/src/preference/preference_db.h"

namespace app {

using std::chrono::milliseconds;

StudySession::StudySession(QObject* parent) : QObject(parent) {
    _repeat.onCueChanged = [this] {
        // A tap's plays and the stops at every cue never both run.
        if (_repeat.cue()) clearStop();
        // Needed after clearStop too, which returns early when no stop was asked for; when a
        // repeat ends, this call takes the mark off its row.
        markPlayingRow();
    };
    // A new engine instance has no stop of its own yet.
    VideoPlayerUtils::initializedListener(this, [this](bool flag, std::unique_ptr<QWidget>) {
        if (!flag) return;
        _stop.reset();
        markPlayingRow();
    });
    // The stop at every cue follows playback: each start of it and each new second (a seek or
    // a slider move lands at another one).
    VideoPlayerUtils::statusListener(this, [this](VideoPlayerState state) {
        if (state == VideoPlayerState::completed) {
            _stop.reset();
            markPlayingRow();
        }
        updateStop();
    });
    VideoPlayerUtils::positionListener(this, [this](int) { updateStop(); });
    // The pointer is a parameter, not a capture: a coroutine keeps its parameters in its own
    // frame, while a lambda's captures go with the lambda at the end of this statement.
    tessa::unawaited([](QPointer<StudySession> self) -> QCoro::Task<> {
        const StudySettings settings = co_await StudySettings::load();
        if (self) self->_settings = settings;
    }(this));
}

// The callbacks set in the constructor hold a bare `this`. The one in _repeat is dropped first:
// _repeat, a member, outlives this body and could otherwise call into a half-destroyed session.
StudySession::~StudySession() {
    _repeat.onCueChanged = nullptr;
    VideoPlayerUtils::removeInitializedListener(this);
    VideoPlayerUtils::removeStatusListener(this);
    VideoPlayerUtils::removePositionListener(this);
}

// The lesson ------------------------------------------------------------------------------

QString StudySession::recordName() const {
    // The one rule for a lesson without a name: the store's keys have "null" in its place.
    return _name.value_or(QStringLiteral("null"));
}

void StudySession::setName(std::optional<QString> name) {
    if (name == _name) return;
    _name = std::move(name);
    _rememberedCue.reset();
}

void StudySession::restore(std::optional<QString> name) {
    setName(std::move(name));
}

void StudySession::open(QString name, QString path, bool remember) {
    openFile(std::move(path));
    // Saved before setName takes the string by move; setName in turn comes before loadTiming,
    // which picks its keys by the name in force.
    if (remember) tessa::unawaited(ZelPreferenceDBManager::saveData(preference_keys::clickKey, name));
    setName(std::move(name));
    tessa::unawaited(loadTiming());
}

void StudySession::openFile(QString path) {
    _path = path;
    tessa::unawaited(VideoPlayerUtils::playVideo(std::move(path)));
}

void StudySession::remember(QString name) {
    tessa::unawaited(ZelPreferenceDBManager::saveData(preference_keys::clickKey, name));
    setName(std::move(name));
    tessa::unawaited(loadTiming());
}

void StudySession::forget(const QString& name) {
    // The remembered cue goes first: once _name is empty, recordName gives "null" and would no
    // longer match.
    if (recordName() == name) _rememberedCue.reset();
    if (_name == name) _name.reset();
}

void StudySession::setCues(std::vector<Subtitle> cues) {
    _cuesAsFiled = std::move(cues);
    std::vector<Subtitle> timed = scaledCues(_cuesAsFiled, _timing.scale);
    if (timed == _cues) return;
    _cues = std::move(timed);
    // A stop belongs to the cues it was found in.
    clearStop();
    updateStop();
    emit cuesChanged();
    // The repeat's cue may now stand at another row, or at none.
    markPlayingRow();
}

QCoro::Task<> StudySession::loadTiming() {
    const QPointer<StudySession> self = this;
    const QString name = recordName();
    const QVariant offset =
        co_await ZelPreferenceDBManager::getData(study_setting_keys::subtitleOffsetFor(name), qint64(0));
    const QVariant scale = co_await ZelPreferenceDBManager::getData(study_setting_keys::subtitleScaleFor(name),
                                                                    qint64(scaleToMillionths(1.0)));
    // Another lesson opened meanwhile: its own timing is on its way.
    if (!self || self->recordName() != name) co_return;
    const int max = int(kMaxSubtitleOffset.count());
    // A stored offset out of range counts as 0 and is not clamped: 3'700'000 ms gives 0, not
    // 3'600'000.
    const SubtitleTiming timing{milliseconds(StudySettings::valid(offset, 0, -max, max)),
                                scaleFromMillionths(scale.toLongLong())};
    if (timing == _timing) co_return;
    useTiming(timing);
}

// Scales from the cues as filed, never from _cues, so that scales don't pile up: going from 1.1 to
// 1.2 gives 1.2 times the file's times, not 1.32. A new offset alone leaves _cues as they are.
void StudySession::useTiming(SubtitleTiming timing) {
    const bool rescale = timing.scale != _timing.scale;
    _timing = timing;
    if (rescale) _cues = scaledCues(_cuesAsFiled, _timing.scale);
    // The stop moves with its cue; the rows show the new times.
    clearStop();
    updateStop();
    emit cuesChanged();
    markPlayingRow();
}

// The repeat and the stops ----------------------------------------------------------------------

int StudySession::playingRow() const {
    // While the repeat has a cue, only that cue counts: if it isn't in the list the answer is -1,
    // not the stop's row.
    if (const std::optional<Subtitle>& cue = _repeat.cue()) {
        const auto found = std::find(_cues.begin(), _cues.end(), *cue);
        return found != _cues.end() ? int(found - _cues.begin()) : -1;
    }
    if (_stop && _stop->row < _cues.size()) return int(_stop->row);
    return -1;
}

void StudySession::markPlayingRow() {
    const int row = playingRow();
    if (row == _markedRow) return;
    _markedRow = row;
    emit playingRowChanged(row, row >= 0 && !_repeat.cue() && _settings.stopAtEveryCue);
}

// Runs at each position and state event, so it returns early unless a stop applies. These returns
// leave _stop as it is: a video paused at its stop keeps its row marked.
void StudySession::updateStop() {
    if (!_settings.stopAtEveryCue || _repeat.cue() || _cues.empty() || !VideoPlayerUtils::isInitialized() ||
        VideoPlayerUtils::state() != VideoPlayerState::playing)
        return;
    const std::optional<CueStop> next = nextCueStop(_cues, VideoPlayerUtils::position(), _timing.offset, _stop);
    // The engine is asked only when the stop changes; past the last cue `next` is empty, and that
    // withdraws the old stop.
    if (next == _stop) return;
    _stop = next;
    tessa::unawaited(
        VideoPlayerUtils::pauseAt(next ? std::optional<std::chrono::microseconds>(next->at) : std::nullopt));
    markPlayingRow();
}

void StudySession::clearStop() {
    if (!_stop) return;
    _stop.reset();
    tessa::unawaited(VideoPlayerUtils::pauseAt(std::nullopt));
    markPlayingRow();
}

// What the user does ----------------------------------------------------------------------------

void StudySession::tap(Subtitle cue) {
    // What is kept is the cue's index, not its row; step finds the row again from it.
    tessa::unawaited(ZelPreferenceDBManager::saveData(preference_keys::clickKeyFor(recordName()), QVariant(cue.index)));
    _rememberedCue = cue.index;
    play(std::move(cue));
}

void StudySession::play(Subtitle cue) {
    // The offset moves where the plays start, never the length they are given.
    const auto seekTarget = [this](std::chrono::microseconds start) {
        return offsetSeekTarget(start, _timing.offset, VideoPlayerUtils::duration());
    };
    std::optional<std::chrono::microseconds> from;
    // Stays empty without an offset. With one of -2 s, a cue at 1 s is sought at 0, not at -1 s.
    if (_timing.offset != milliseconds(0)) from = seekTarget(cue.startTime);
    // The cue that a step forward plays next: the one after this in the list.
    std::optional<std::chrono::microseconds> next;
    // Looked up by index, so a cue whose times were scaled since still finds its row. The last
    // cue, or one not in the list, leaves `next` empty.
    const auto here =
        std::find_if(_cues.begin(), _cues.end(), [&cue](const Subtitle& s) { return s.index == cue.index; });
    if (here != _cues.end() && std::next(here) != _cues.end()) next = seekTarget(std::next(here)->startTime);
    // Seek first, then resume: see CueRepeat::play.
    _repeat.play(std::move(cue), _settings, from, next);
}

QCoro::Task<std::optional<qint64>> StudySession::rememberedCue() {
    if (_rememberedCue) co_return *_rememberedCue;
    const QPointer<StudySession> self = this;
    const QString name = recordName();
    const QVariant stored = co_await ZelPreferenceDBManager::getData(preference_keys::clickKeyFor(name), qint64(0));
    const std::optional<qint64> cue = stored.isValid() ? std::optional<qint64>(stored.toLongLong()) : std::nullopt;
    // A tap meanwhile, or another lesson, knows better than what was read.
    if (!self || self->recordName() != name) co_return cue;
    // An absent cue is kept as well: the outer optional says that the answer is known, the inner
    // one whether there is a cue.
    if (!self->_rememberedCue) self->_rememberedCue = cue;
    co_return *self->_rememberedCue;
}

QCoro::Task<> StudySession::step(int step) {
    const QPointer<StudySession> self = this;
    const std::optional<qint64> remembered = co_await rememberedCue();
    if (!self || _cues.empty()) co_return;
    std::optional<std::size_t> current;
    if (remembered) {
        const auto found =
            std::find_if(_cues.begin(), _cues.end(), [&](const Subtitle& cue) { return cue.index == *remembered; });
        if (found != _cues.end()) current = std::size_t(found - _cues.begin());
    }
    std::size_t target = 0;
    // No cue tapped yet, or one that is not in this list: only a step forward goes on, to row 0.
    if (!current) {
        if (step <= 0) co_return;
    } else {
        // At either end nothing happens. A step of 0 passes both tests and taps the same cue
        // again.
        if (step < 0 && *current == 0) co_return;
        if (step > 0 && *current + 1 >= _cues.size()) co_return;
        target = std::size_t(std::ptrdiff_t(*current) + step);
    }
    emit stepped(int(target));
    if (!self) co_return;
    tap(_cues[target]);
}

void StudySession::shift(std::optional<milliseconds> by) {
    const QString name = recordName();
    // A step keeps the scale; back in place is the file's own timing, scale and all.
    SubtitleTiming timing = _timing;
    // Held at an hour either way: 3'599'800 ms moved by 500 ms gives 3'600'000.
    timing.offset = by ? std::clamp(timing.offset + *by, -kMaxSubtitleOffset, kMaxSubtitleOffset) : milliseconds(0);
    tessa::unawaited(
        ZelPreferenceDBManager::saveData(study_setting_keys::subtitleOffsetFor(name), qint64(timing.offset.count())));
    if (!by && timing.scale != 1.0) {
        timing.scale = 1.0;
        tessa::unawaited(ZelPreferenceDBManager::saveData(study_setting_keys::subtitleScaleFor(name),
                                                          qint64(scaleToMillionths(1.0))));
    }
    emit message(subtitleOffsetText(timing.offset));
    useTiming(timing);
}

void StudySession::applySettings(const StudySettings& settings) {
    _settings = settings;
    tessa::unawaited(settings.save());
    if (settings.stopAtEveryCue)
        updateStop();
    else
        clearStop();
}

// `name` decides only where the timing is stored; useTiming acts on the lesson that is open, so
// the caller must make sure they are the same.
void StudySession::applyTiming(const QString& name, SubtitleTiming timing) {
    timing.offset = std::clamp(timing.offset, -kMaxSubtitleOffset, kMaxSubtitleOffset);
    tessa::unawaited(
        ZelPreferenceDBManager::saveData(study_setting_keys::subtitleOffsetFor(name), qint64(timing.offset.count())));
    tessa::unawaited(ZelPreferenceDBManager::saveData(study_setting_keys::subtitleScaleFor(name),
                                                      qint64(scaleToMillionths(timing.scale))));
    useTiming(timing);
    QString text = subtitleOffsetText(_timing.offset);
    if (_timing.scale != 1.0) text += QStringLiteral("，按 ") + scaleText(_timing.scale) + QStringLiteral(" 伸缩");
    emit message(text);
}

}  // namespace app
