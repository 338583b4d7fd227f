#pragma once

#include <QString>
#include <chrono>
#include <optional>
#include <vector>

#include "subtitles/subtitle.h"

namespace app {

// How a video's cues play against the times written in their file: each time multiplied by
// `scale` (a subtitle file timed for another frame rate), then moved by `offset` (later when
// positive).
struct SubtitleTiming {
    std::chrono::milliseconds offset{0};
    double scale = 1.0;
    friend bool operator==(const SubtitleTiming&, const SubtitleTiming&) = default;
};

// The scale as the store keeps it, in millionths (the store holds integers): 1 042 709 for
// 25/23.976. Anything out of 0.9–1.1 reads as 1.
int scaleToMillionths(double scale);
double scaleFromMillionths(qint64 millionths);

// The cues with their times multiplied by `scale` (the same cues for 1).
std::vector<Subtitle> scaledCues(const std::vector<Subtitle>& cues, double scale);

// "25/23.976" for a frame-rate ratio, "×1.0427" for any other scale.
QString scaleText(double scale);

// "字幕偏移 +0.3 秒": the offset in seconds with one decimal, signed unless zero.
QString subtitleOffsetText(std::chrono::milliseconds offset);

// What the player offers once the fit is known, against the timing in force.
struct AlignmentOffer {
    // The fit is the timing in force, within a tenth of a second: nothing to offer.
    bool alreadyAligned = false;
    // "字幕晚了 1.24 秒，调整？"
    QString question;
    SubtitleTiming timing;
};
AlignmentOffer alignmentOffer(SubtitleTiming current, SubtitleTiming fitted);

}  // namespace app
