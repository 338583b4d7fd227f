#pragma once

namespace app {

// What the user can ask of the player page, whether by one of its buttons or by a study key.
enum class PageAction {
    // The four buttons under the cue list.
    search,
    locate,
    records,
    import,
    // Keyboard study only: as a double tap on the video, and as a tap on a cue row.
    playPause,
    previousCue,
    nextCue,
    replayCue,
    // Keyboard study only: the subtitle offset of the open video, later or earlier by a tenth
    // of a second or by a whole one, or back to none.
    subtitlesLater,
    subtitlesEarlier,
    subtitlesMuchLater,
    subtitlesMuchEarlier,
    subtitlesInPlace,
    // Keyboard study only: as "学习设置…" in the video area's menu.
    studySettings,
    // As "对齐字幕" in the study settings: the open video's cues fitted to its speech.
    alignSubtitles,
};

}  // namespace app
