#pragma once

#include <QByteArray>
#include <cmath>

namespace host::mpv {

// mpv speaks seconds; the engine's values are microseconds.
inline QByteArray secondsText(qint64 microseconds) {
    return QByteArray::number(double(microseconds) / 1e6, 'f', 6);
}

inline qint64 toMicroseconds(double seconds) {
    if (!std::isfinite(seconds)) return 0;
    return qint64(std::llround(seconds * 1e6));
}

}  // namespace host::mpv
