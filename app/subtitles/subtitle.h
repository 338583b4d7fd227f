#pragma once

#include <QString>
#include <QtGlobal>
#include <chrono>

namespace app {

// One cue of a subtitle file. `index` is the number written in the file, not the cue's
// position in the list.
class Subtitle {
public:
    Subtitle(qint64 index, std::chrono::microseconds startTime, std::chrono::microseconds endTime, QString text)
        : index(index), startTime(startTime), endTime(endTime), text(std::move(text)) {}

    qint64 index;
    std::chrono::microseconds startTime;
    std::chrono::microseconds endTime;
    QString text;

    // "Subtitle {index: 1, startTime: 0:00:01.000000, endTime: 0:00:04.000000, text: Hello}"
    QString toString() const;

    friend bool operator==(const Subtitle&, const Subtitle&) = default;
};

// The duration text form: an optional "-", whole hours, ":", two-digit minutes, ":",
// two-digit seconds, ".", six-digit microseconds (0:01:05.400000).
QString durationText(std::chrono::microseconds duration);

// The short time form of the cue rows: the duration text cut just before its ".", the fraction
// dropped, not rounded (0:01:05 for 65.4 s).
QString shortDurationText(std::chrono::microseconds duration);

}  // namespace app
