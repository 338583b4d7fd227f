#pragma once

// Study settings for the cue tests' tables, in one call.
#include <QtGlobal>
#include <chrono>

#include "study/study_settings.h"

namespace cue_testing {

inline app::StudySettings studySettings(int plays, qint64 pauseMs = 0, int speedPercent = 100,
                                        app::StudySettings::SlowPlays slow = app::StudySettings::SlowPlays::firstOnly) {
    app::StudySettings settings;
    settings.playsPerTap = plays;
    settings.pauseBetweenPlays = std::chrono::milliseconds(pauseMs);
    settings.speedPercent = speedPercent;
    settings.slowPlays = slow;
    return settings;
}

}  // namespace cue_testing
