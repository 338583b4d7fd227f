#pragma once

#include <qcoro/qcorotask.h>

#include <QString>
#include <QVariant>
#include <chrono>

namespace app {

// How a tap studies its cue. The defaults are the plain repeat: three plays at normal speed, one
// right after the other, then a pause; playing on never stops by itself.
struct StudySettings {
    // Only the first play of a tap is slowed, or every play.
    enum class SlowPlays { firstOnly, everyPlay };

    int playsPerTap = 3;                             // 1 … 10
    std::chrono::milliseconds pauseBetweenPlays{0};  // 0 … 3 s in steps of 100 ms
    int speedPercent = 100;                          // 50 … 100 in steps of 5; the pitch stays
    SlowPlays slowPlays = SlowPlays::firstOnly;
    bool stopAtEveryCue = false;  // 逐句暂停

    static constexpr int kMinPlays = 1, kMaxPlays = 10;
    static constexpr std::chrono::milliseconds kMaxPause{3000}, kPauseStep{100};
    static constexpr int kMinSpeedPercent = 50, kMaxSpeedPercent = 100, kSpeedStepPercent = 5;

    // The settings in the store; each one missing, of the wrong kind or out of range is its
    // default, and nothing stored is changed by reading.
    static QCoro::Task<StudySettings> load();
    // Stores every setting (not waited for by callers that only change one). It works on a copy:
    // the caller's settings may go at once.
    QCoro::Task<> save() const;

    // A stored value as a setting: `fallback` unless it is an integer within [low, high] on
    // the step from `low`.
    static int valid(const QVariant& stored, int fallback, int low, int high, int step = 1);

    bool operator==(const StudySettings&) const = default;
};

// The store's keys of the study settings and of the subtitle offset.
namespace study_setting_keys {
inline const QString playsPerTap = QStringLiteral("study_plays_per_tap");
inline const QString pauseBetweenMs = QStringLiteral("study_pause_between_ms");
inline const QString speedPercent = QStringLiteral("study_speed_percent");
inline const QString slowEveryPlay = QStringLiteral("study_slow_every_play");
inline const QString stopAtEveryCue = QStringLiteral("study_stop_at_every_cue");
// Integer milliseconds, later when positive: "subtitle_offset_ms_" followed by the video's base
// name.
inline QString subtitleOffsetFor(const QString& baseName) {
    return QStringLiteral("subtitle_offset_ms_") + baseName;
}
// Integer millionths, the factor the cue times are multiplied by before the offset moves them
// (a subtitle file timed for another frame rate): "subtitle_scale_ppm_" followed by the video's
// base name. None means 1.
inline QString subtitleScaleFor(const QString& baseName) {
    return QStringLiteral("subtitle_scale_ppm_") + baseName;
}
}  // namespace study_setting_keys

}  // namespace app
