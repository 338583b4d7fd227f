#pragma once

// The 44-byte header of a 16-bit mono PCM WAV file holding `dataBytes` of samples at `rate`.
#include <QByteArray>
#include <QtGlobal>

namespace testing_support {

inline QByteArray monoWavHeader(quint32 rate, quint32 dataBytes) {
    QByteArray header;
    const auto put32 = [&](quint32 v) {
        for (int i = 0; i < 4; ++i) header.append(char((v >> (8 * i)) & 0xff));
    };
    const auto put16 = [&](quint16 v) {
        header.append(char(v & 0xff));
        header.append(char(v >> 8));
    };
    header.append("RIFF");
    put32(36 + dataBytes);
    header.append("WAVEfmt ");
    put32(16);
    put16(1);  // PCM
    put16(1);  // mono
    put32(rate);
    put32(rate * 2);
    put16(2);
    put16(16);
    header.append("data");
    put32(dataBytes);
    return header;
}

}  // namespace testing_support
