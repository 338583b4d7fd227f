#pragma once

#include <QIODevice>
#include <QString>
#include <chrono>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "subtitles/subtitle.h"

namespace app {

// A subtitle file that breaks the SRT layout. The message names the line (counted from 1)
// and the reason, e.g. "line 7: time code without ','"; `line()` is 0 when the failure
// concerns no particular line.
class SrtParseError : public std::runtime_error {
public:
    SrtParseError(qint64 line, const std::string& reason);

    qint64 line() const { return _line; }

private:
    qint64 _line;
};

// A subtitle file whose bytes are not valid UTF-8; `line()` is the line they are on.
class SrtEncodingError : public SrtParseError {
public:
    explicit SrtEncodingError(qint64 line) : SrtParseError(line, "not valid UTF-8") {}
};

// Parses the bytes of a whole subtitle file: UTF-8 (a leading byte-order mark is dropped),
// lines ended by LF, CR LF or a lone CR, each cue an index line, a time line, its text lines
// up to the first empty line, and one empty line. All or nothing: throws SrtParseError at
// the first departure from the layout. Needs no UI and keeps nothing between calls.
std::vector<Subtitle> parseSrt(std::string_view bytes);

// The same parse over bytes read from a device, `pieceBytes` at a time, with the same cues
// or the same failure as parsing all its bytes at once. Reads at most `maxBytes` + 1 bytes:
// a device with more throws SrtSourceTooLarge. A failure to read throws SrtParseError
// (line 0) naming the source by `name`.
inline constexpr std::size_t kSrtPieceBytes = 1 << 20;
std::vector<Subtitle> parseSrt(QIODevice& device, const QString& name, qint64 maxBytes,
                               std::size_t pieceBytes = kSrtPieceBytes);

// The device given to parseSrt held more bytes than allowed.
class SrtSourceTooLarge : public SrtParseError {
public:
    SrtSourceTooLarge() : SrtParseError(0, "the subtitle source is too large") {}
};

// One time code of the layout HH:MM:SS,mmm as a duration; no field is range-tested and the
// millisecond field is a count. Throws SrtParseError (line 0) on a malformed code.
std::chrono::microseconds _parseTimeCode(const QString& code);

}  // namespace app
