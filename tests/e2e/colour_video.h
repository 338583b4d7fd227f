#pragma once

// A 10-s video whose picture is one flat colour per second, so that the second shown can be read
// back from the screen: second k has red 30 + 60 × (k mod 4) and green 30 + 60 × ⌊k / 4⌋.
#include <QColor>
#include <QImage>
#include <QString>
#include <cstdlib>

#include "video/test_videos.h"

namespace e2e {

// Writes the video as `fileName` in `folder`; its path, or empty when ffmpeg failed.
inline QString makeColourVideo(const QString& folder, const QString& fileName) {
    return testing_support::runFfmpeg(
        "-f lavfi -i color=c=black:s=320x180:r=25:d=10 -f lavfi -i sine=frequency=440:duration=10 "
        "-vf geq=r='30+60*mod(floor(T),4)':g='30+60*floor(floor(T)/4)':b='128' "
        "-c:v libx264 -preset ultrafast -g 25 -pix_fmt yuv420p -c:a aac -shortest -f mp4",
        folder + QLatin1Char('/') + fileName);
}

// The second of the video whose colour the middle of the right half of `image` shows, or -1.
inline int secondShown(const QImage& image) {
    if (image.isNull()) return -1;
    const QColor c = image.pixelColor(image.width() * 3 / 4, image.height() / 2);
    int best = -1;
    int bestDistance = 40 * 40 * 2;  // farther than this from every second's colour: none
    for (int k = 0; k < 10; ++k) {
        const int dr = c.red() - (30 + 60 * (k % 4)), dg = c.green() - (30 + 60 * (k / 4));
        if (dr * dr + dg * dg < bestDistance) {
            bestDistance = dr * dr + dg * dg;
            best = k;
        }
    }
    return best;
}

// Whether `image` shows the video at all: its blue is 128 in every second, unlike the page
// around it, black by night and white by day.
inline bool colourVideoShown(const QImage& image) {
    if (image.isNull()) return false;
    const QColor c = image.pixelColor(image.width() * 3 / 4, image.height() / 2);
    return std::abs(c.blue() - 128) < 30 && secondShown(image) >= 0;
}

}  // namespace e2e
