/*
 * Turns signed microsecond counts into text; the short form and the cue's description both build
 * on the full form, so a change to its layout reaches them too.
 */
#include "subtitles/subtitle.h"

#include <cstdio>

namespace app {

QString durationText(std::chrono::microseconds duration) {
    // Work on the magnitude as unsigned: the most negative count has no positive twin.
    const qint64 count = duration.count();
    const bool negative = count < 0;
    // Unsigned subtraction wraps modulo 2^64, so -400,000 gives 400,000 and even the lowest count
    // gives 2^63.
    const quint64 magnitude = negative ? 0 - quint64(count) : quint64(count);
    const quint64 microseconds = magnitude % 1'000'000;
    // 65,400,000 leaves 400,000 microseconds and 65 whole seconds, which split into 0 hours, 1
    // minute and 5 seconds.
    const quint64 totalSeconds = magnitude / 1'000'000;
    const quint64 seconds = totalSeconds % 60;
    const quint64 minutes = (totalSeconds / 60) % 60;
    const quint64 hours = totalSeconds / 3600;
    char buffer[48];
    const int length =
        std::snprintf(buffer, sizeof buffer, "%s%llu:%02llu:%02llu.%06llu", negative ? "-" : "",
                      static_cast<unsigned long long>(hours), static_cast<unsigned long long>(minutes),
                      static_cast<unsigned long long>(seconds), static_cast<unsigned long long>(microseconds));
    return QString::fromLatin1(buffer, length);
}

QString shortDurationText(std::chrono::microseconds duration) {
    const QString text = durationText(duration);
    // Cuts toward zero and keeps the sign: -0.4 s becomes -0:00:00.
    return text.left(text.indexOf(QLatin1Char('.')));
}

QString Subtitle::toString() const {
    return QStringLiteral("Subtitle {index: ") + QString::number(index) + QStringLiteral(", startTime: ") +
           durationText(startTime) + QStringLiteral(", endTime: ") + durationText(endTime) +
           QStringLiteral(", text: ") + text + QStringLiteral("}");
}

}  // namespace app
