/*
 * Reads the study settings from the preference store and writes them back, one integer per key.
 * Loading passes each value through valid(), so a missing, mistyped or out-of-range one falls back
 * to its default without touching the others. Keys are read and written one after another, each
 * awaited before the next.
 */
#include "study/study_settings.h"

#include "zel_database/src/preference/preference_db.h"

namespace app {

// Takes integer types only: a stored text or fraction gives the fallback instead of being
// converted.
int StudySettings::valid(const QVariant& stored, int fallback, int low, int high, int step) {
    if (!stored.isValid()) return fallback;
    const int type = stored.typeId();
    if (type != QMetaType::LongLong && type != QMetaType::Int && type != QMetaType::ULongLong &&
        type != QMetaType::UInt)
        return fallback;
    const qint64 value = stored.toLongLong();
    // Steps count from `low`, not from 0: with a low of 25 and a step of 10, 35 passes and 30
    // gives the fallback. `step` must not be 0.
    if (value < low || value > high || (value - low) % step != 0) return fallback;
    return int(value);
}

QCoro::Task<StudySettings> StudySettings::load() {
    StudySettings settings;
    const StudySettings defaults;
    const auto read = [](const QString& key) { return ZelPreferenceDBManager::getData(key, qint64(0)); };
    settings.playsPerTap =
        valid(co_await read(study_setting_keys::playsPerTap), defaults.playsPerTap, kMinPlays, kMaxPlays);
    settings.pauseBetweenPlays = std::chrono::milliseconds(valid(co_await read(study_setting_keys::pauseBetweenMs),
                                                                 int(defaults.pauseBetweenPlays.count()), 0,
                                                                 int(kMaxPause.count()), int(kPauseStep.count())));
    settings.speedPercent = valid(co_await read(study_setting_keys::speedPercent), defaults.speedPercent,
                                  kMinSpeedPercent, kMaxSpeedPercent, kSpeedStepPercent);
    // Stored as 0 or 1; a missing value or another number, such as 2, reads as firstOnly.
    settings.slowPlays = valid(co_await read(study_setting_keys::slowEveryPlay), 0, 0, 1) == 1 ? SlowPlays::everyPlay
                                                                                               : SlowPlays::firstOnly;
    settings.stopAtEveryCue = valid(co_await read(study_setting_keys::stopAtEveryCue), 0, 0, 1) == 1;
    co_return settings;
}

namespace {

// Takes its own copy: the settings a caller saves may be gone before the last write is done.
QCoro::Task<> store(const StudySettings settings) {
    using SlowPlays = StudySettings::SlowPlays;
    co_await ZelPreferenceDBManager::saveData(study_setting_keys::playsPerTap, qint64(settings.playsPerTap));
    co_await ZelPreferenceDBManager::saveData(study_setting_keys::pauseBetweenMs,
                                              qint64(settings.pauseBetweenPlays.count()));
    co_await ZelPreferenceDBManager::saveData(study_setting_keys::speedPercent, qint64(settings.speedPercent));
    co_await ZelPreferenceDBManager::saveData(study_setting_keys::slowEveryPlay,
                                              qint64(settings.slowPlays == SlowPlays::everyPlay ? 1 : 0));
    co_await ZelPreferenceDBManager::saveData(study_setting_keys::stopAtEveryCue,
                                              qint64(settings.stopAtEveryCue ? 1 : 0));
}

}  // namespace

// Not a coroutine itself: `this` is read only to make the copy, so the object may go while the
// writes are still under way.
QCoro::Task<> StudySettings::save() const {
    return store(*this);
}

}  // namespace app
