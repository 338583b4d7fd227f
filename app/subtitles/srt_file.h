#pragma once

#include <qcoro/qcorotask.h>

#include <QString>
#include <vector>

#include "subtitles/srt_parser.h"
#include "subtitles/subtitle.h"

namespace app {

// Subtitle files larger than this are refused unread.
inline constexpr qint64 kMaxSubtitleFileSize = 64LL * 1024 * 1024;

// A subtitle file refused before its contents were parsed.
class SubtitleFileRefused : public SrtParseError {
public:
    enum class Reason {
        cannotOpen,      // missing, unreadable
        notRegularFile,  // a FIFO, a device, a socket, a folder: never read
        tooLarge,        // over kMaxSubtitleFileSize
    };
    SubtitleFileRefused(Reason reason, const std::string& message) : SrtParseError(0, message), _reason(reason) {}
    Reason reason() const { return _reason; }

private:
    Reason _reason;
};

// The page's parse of a subtitle file: reads and parses it off the UI thread and completes
// on the UI thread with the cues in file order, or fails with an SrtParseError (a
// SubtitleFileRefused for a file it would not read). Prints and shows nothing. Parses under
// way at once share nothing.
QCoro::Task<std::vector<Subtitle>> parseSrtFile(QString path);

}  // namespace app
