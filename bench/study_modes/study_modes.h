#pragma once

// The two study-mode measurements, each run in a process of its own, and the way both summarise
// their samples.
#include <QString>
#include <algorithm>
#include <cmath>
#include <vector>

namespace study_modes {

class PageRig;

// Stop at every cue: the page plays on from stop to stop through 20 cues; where the picture, the
// engine's position and the sound hold at each stop. Side by side, the same plays paused from the
// engine's position reports instead.
int stopAtEveryCue(PageRig& rig, double fps);

// Slow plays: a 10-s cue tapped with one play at half speed and, side by side, at normal speed;
// how far sound and picture drift apart through the play, and how long it takes.
int slowPlays(PageRig& rig, double fps);

// The middle sample (the upper one of an even count); 0 without samples.
inline double median(std::vector<double> samples) {
    if (samples.empty()) return 0;
    std::sort(samples.begin(), samples.end());
    return samples[samples.size() / 2];
}

// The sample farthest from zero, with its sign; 0 without samples.
inline double worst(const std::vector<double>& samples) {
    double found = 0;
    for (double x : samples)
        if (std::abs(x) > std::abs(found)) found = x;
    return found;
}

inline std::vector<double> magnitudes(std::vector<double> samples) {
    for (double& x : samples) x = std::abs(x);
    return samples;
}

}  // namespace study_modes
