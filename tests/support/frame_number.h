#pragma once

// The frame number that generated test videos carry in a black band across the top: one box per
// bit, white when the bit is set. Tests and benchmarks read it back from the picture shown, to
// tell which frame is on screen. Writer and reader share the band's layout, so they cannot drift.
#include <QImage>
#include <QSize>
#include <QString>
#include <QStringList>

namespace testing_support {

// The band in the video's own pixels: `bits` boxes side by side from the left edge, `boxPitch`
// wide each, in a black band `height` high. Each white box keeps a margin of an eighth of the
// pitch inside its slot, so a scaled-down picture still shows its middle clearly.
struct FrameNumberBand {
    int bits;
    QSize source;
    int boxPitch;
    int height;
};

// The ffmpeg filters that draw the band with the number of each frame.
inline QString frameNumberFilters(const FrameNumberBand& band) {
    const int margin = band.boxPitch / 8;
    QStringList filters{
        QStringLiteral("drawbox=x=0:y=0:w=%1:h=%2:color=black:t=fill").arg(band.source.width()).arg(band.height)};
    for (int b = 0; b < band.bits; ++b)
        filters << QStringLiteral("drawbox=x=%1:y=%2:w=%3:h=%4:color=white:t=fill:enable='gt(bitand(n\\,%5)\\,0)'")
                       .arg(b * band.boxPitch + margin)
                       .arg(margin)
                       .arg(band.boxPitch - 2 * margin)
                       .arg(band.height - 2 * margin)
                       .arg(1 << b);
    return filters.join(QLatin1Char(','));
}

// The number in `image`, a frame of the video at any size (-1 for no picture): the middle of
// each box is white when its bit is set.
inline int readFrameNumber(const QImage& image, const FrameNumberBand& band) {
    if (image.isNull()) return -1;
    int number = 0;
    const int y = image.height() * (band.height / 2) / band.source.height();
    for (int b = 0; b < band.bits; ++b) {
        const int x = image.width() * (b * band.boxPitch + band.boxPitch / 2) / band.source.width();
        if (qGray(image.pixel(x, y)) > 128) number |= 1 << b;
    }
    return number;
}

}  // namespace testing_support
