#include "study/subtitle_alignment.h"

#include <cmath>
#include <cstdlib>

#include "align/subtitle_fit.h"

namespace app {

namespace {

constexpr double kMillion = 1'000'000.0;
// A scale closer than this to another is the same one (a millionth rounding, or 1).
constexpr double kSameScale = 5e-6;

bool sameScale(double a, double b) {
    return std::abs(a - b) < kSameScale;
}

QString seconds(std::chrono::milliseconds duration) {
    return QString::number(std::abs(double(duration.count())) / 1000.0, 'f', 2);
}

}  // namespace

int scaleToMillionths(double scale) {
    return int(std::lround(scale * kMillion));
}

double scaleFromMillionths(qint64 millionths) {
    const double scale = double(millionths) / kMillion;
    return scale >= 0.9 && scale <= 1.1 ? scale : 1.0;
}

std::vector<Subtitle> scaledCues(const std::vector<Subtitle>& cues, double scale) {
    if (sameScale(scale, 1.0)) return cues;
    std::vector<Subtitle> scaled;
    scaled.reserve(cues.size());
    const auto times = [scale](std::chrono::microseconds time) {
        return std::chrono::microseconds(std::llround(double(time.count()) * scale));
    };
    for (const Subtitle& cue : cues) scaled.emplace_back(cue.index, times(cue.startTime), times(cue.endTime), cue.text);
    return scaled;
}

QString scaleText(double scale) {
    struct Named {
        double from;
        double to;
        const char* text;
    };
    // A file timed for `from` frames a second, played at `to`: its times shrink by from / to.
    static constexpr Named kRatios[] = {{25.0, 23.976, "25/23.976"}, {24.0, 23.976, "24/23.976"},
                                        {25.0, 24.0, "25/24"},       {23.976, 25.0, "23.976/25"},
                                        {23.976, 24.0, "23.976/24"}, {24.0, 25.0, "24/25"}};
    for (const Named& ratio : kRatios)
        if (sameScale(scale, ratio.from / ratio.to)) return QString::fromLatin1(ratio.text);
    return QStringLiteral("×") + QString::number(scale, 'f', 4);
}

AlignmentOffer alignmentOffer(SubtitleTiming current, SubtitleTiming fitted) {
    AlignmentOffer offer;
    offer.timing = fitted;
    const std::chrono::milliseconds move = fitted.offset - current.offset;
    if (sameScale(current.scale, fitted.scale)) {
        if (std::abs(move.count()) <= align::kAlignedMs) {
            offer.alreadyAligned = true;
            return offer;
        }
        // Cues that must come earlier are late now.
        offer.question = (move.count() < 0 ? QStringLiteral("字幕晚了 ") : QStringLiteral("字幕早了 ")) +
                         seconds(move) + QStringLiteral(" 秒，调整？");
        return offer;
    }
    // Another scale: the cues drift, and the offset belongs to the new scale.
    offer.question = QStringLiteral("字幕时间按 ") + scaleText(fitted.scale) + QStringLiteral(" 伸缩，");
    if (fitted.offset.count() == 0)
        offer.question += QStringLiteral("不偏移");
    else
        offer.question += (fitted.offset.count() < 0 ? QStringLiteral("提前 ") : QStringLiteral("推后 ")) +
                          seconds(fitted.offset) + QStringLiteral(" 秒");
    offer.question += QStringLiteral("，调整？");
    return offer;
}

QString subtitleOffsetText(std::chrono::milliseconds offset) {
    // In tenths of a second, so the sign is that of the number shown.
    const qint64 tenths = (std::abs(offset.count()) + 50) / 100 * (offset.count() < 0 ? -1 : 1);
    const QString sign = tenths > 0 ? QStringLiteral("+") : tenths < 0 ? QStringLiteral("-") : QString();
    return QStringLiteral("字幕偏移 ") + sign + QString::number(std::abs(tenths) / 10) + QLatin1Char('.') +
           QString::number(std::abs(tenths) % 10) + QStringLiteral(" 秒");
}

}  // namespace app
