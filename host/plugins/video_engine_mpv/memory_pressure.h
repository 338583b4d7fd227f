#pragma once

#include <QByteArray>
#include <QFile>
#include <QtGlobal>

namespace host::mpv {

// A standby core holds its decoder's frames and its share of the file: about 100 MB at 1080p.
// With less than this left to the system, no standby is made and those there are released: a
// repeat then decodes again, which is slower but never pushes the machine into swapping.
inline constexpr qint64 kMemoryForStandbys = 512LL << 20;

// The memory the system can still hand out without swapping, in bytes, as Linux estimates it
// (MemAvailable in /proc/meminfo's format); -1 when the text does not say.
inline qint64 availableMemory(const QByteArray& meminfo) {
    for (const QByteArray& line : meminfo.split('\n')) {
        if (!line.startsWith("MemAvailable:")) continue;
        const QList<QByteArray> fields = line.mid(13).simplified().split(' ');
        bool number = false;
        const qint64 kib = fields.value(0).toLongLong(&number);
        if (!number || kib < 0 || fields.value(1) != "kB") return -1;
        return kib * 1024;
    }
    return -1;
}

// Whether the system is short of memory for a standby now. Unknown counts as enough: the
// standby is what a repeat has always used.
inline bool shortOfMemory() {
    QFile file(QStringLiteral("/proc/meminfo"));
    if (!file.open(QIODevice::ReadOnly)) return false;
    const qint64 available = availableMemory(file.readAll());
    return available >= 0 && available < kMemoryForStandbys;
}

}  // namespace host::mpv
