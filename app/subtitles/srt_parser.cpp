#include "subtitles/srt_parser.h"

#include <sys/mman.h>

#include <QByteArray>
#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace app {

SrtParseError::SrtParseError(qint64 line, const std::string& reason)
    : std::runtime_error(line > 0 ? "line " + std::to_string(line) + ": " + reason : reason), _line(line) {}

namespace {

using Byte = unsigned char;

// A failure without its line; the walk adds the line it was reading.
struct LayoutFault {
    std::string reason;
};

// Length of the valid UTF-8 character at p, or 0 when the bytes there are not one
// (overlong forms, surrogates and code points above U+10FFFF included).
inline int utf8CharLength(const Byte* p, const Byte* end) {
    const Byte c = p[0];
    if (c < 0x80) return 1;
    const auto continuation = [](Byte b) { return (b & 0xC0) == 0x80; };
    if (c < 0xC2) return 0;
    if (c < 0xE0) return end - p >= 2 && continuation(p[1]) ? 2 : 0;
    if (c < 0xF0) {
        if (end - p < 3 || !continuation(p[1]) || !continuation(p[2])) return 0;
        if (c == 0xE0 && p[1] < 0xA0) return 0;  // overlong
        if (c == 0xED && p[1] > 0x9F) return 0;  // surrogate
        return 3;
    }
    if (c < 0xF5) {
        if (end - p < 4 || !continuation(p[1]) || !continuation(p[2]) || !continuation(p[3])) return 0;
        if (c == 0xF0 && p[1] < 0x90) return 0;  // overlong
        if (c == 0xF4 && p[1] > 0x8F) return 0;  // above U+10FFFF
        return 4;
    }
    return 0;
}

// Length of the white-space character at p (valid UTF-8), or 0. The set: U+0009..U+000D,
// U+0020, U+0085, U+00A0, U+1680, U+2000..U+200A, U+2028, U+2029, U+202F, U+205F, U+3000,
// U+FEFF.
inline int whiteSpaceAt(const Byte* p, const Byte* end) {
    const Byte c = p[0];
    if (c == ' ' || (c >= 0x09 && c <= 0x0D)) return 1;
    if (c < 0x80) return 0;
    if (c == 0xC2) return end - p >= 2 && (p[1] == 0x85 || p[1] == 0xA0) ? 2 : 0;
    if (end - p < 3) return 0;
    const Byte c1 = p[1], c2 = p[2];
    switch (c) {
        case 0xE1:
            return c1 == 0x9A && c2 == 0x80 ? 3 : 0;
        case 0xE2:
            if (c1 == 0x80 && ((c2 >= 0x80 && c2 <= 0x8A) || c2 == 0xA8 || c2 == 0xA9 || c2 == 0xAF)) return 3;
            return c1 == 0x81 && c2 == 0x9F ? 3 : 0;
        case 0xE3:
            return c1 == 0x80 && c2 == 0x80 ? 3 : 0;
        case 0xEF:
            return c1 == 0xBB && c2 == 0xBF ? 3 : 0;
        default:
            return 0;
    }
}

// Length of the white-space character that ends just before `end`, or 0.
inline int whiteSpaceBefore(const Byte* begin, const Byte* end) {
    const Byte* start = end - 1;
    while (start > begin && (*start & 0xC0) == 0x80 && end - start < 4) --start;
    const int length = whiteSpaceAt(start, end);
    return length == end - start ? length : 0;
}

std::string_view trimWhiteSpace(std::string_view text) {
    auto* begin = reinterpret_cast<const Byte*>(text.data());
    auto* end = begin + text.size();
    while (begin < end) {
        const int length = whiteSpaceAt(begin, end);
        if (length == 0) break;
        begin += length;
    }
    while (end > begin) {
        const int length = whiteSpaceBefore(begin, end);
        if (length == 0) break;
        end -= length;
    }
    return {reinterpret_cast<const char*>(begin), std::size_t(end - begin)};
}

// A short quote of a field for a failure message.
std::string quoted(std::string_view field) {
    constexpr std::size_t kLimit = 40;
    if (field.size() <= kLimit) return "'" + std::string(field) + "'";
    std::size_t cut = kLimit;  // back to a character boundary
    while (cut > 0 && (Byte(field[cut]) & 0xC0) == 0x80) --cut;
    return "'" + std::string(field.substr(0, cut)) + "…'";
}

// A base-10 integer: white space at both ends ignored, an optional sign, then digits only.
std::optional<qint64> parseNumber(std::string_view field) {
    // Most fields are a few plain digits: read them without the general path.
    if (!field.empty() && field.size() <= 18) {
        qint64 value = 0;
        std::size_t i = 0;
        for (; i < field.size() && field[i] >= '0' && field[i] <= '9'; ++i) value = value * 10 + (field[i] - '0');
        if (i == field.size()) return value;
    }
    const std::string_view digits = trimWhiteSpace(field);
    std::size_t i = 0;
    const bool negative = !digits.empty() && digits[0] == '-';
    if (!digits.empty() && (digits[0] == '-' || digits[0] == '+')) i = 1;
    if (i == digits.size()) return std::nullopt;
    // Accumulate towards the negative side so the most negative value still fits.
    qint64 value = 0;
    for (; i < digits.size(); ++i) {
        const char c = digits[i];
        if (c < '0' || c > '9') return std::nullopt;
        if (__builtin_mul_overflow(value, 10, &value) || __builtin_sub_overflow(value, c - '0', &value))
            return std::nullopt;
    }
    if (!negative) {
        if (value == std::numeric_limits<qint64>::min()) return std::nullopt;
        value = -value;
    }
    return value;
}

// The text up to the first `separator`, and what follows it (none when there is no separator).
struct Split {
    std::string_view head;
    std::optional<std::string_view> rest;
};

Split splitOnce(std::string_view text, std::string_view separator) {
    const std::size_t at = text.find(separator);
    if (at == std::string_view::npos) return {text, std::nullopt};
    return {text.substr(0, at), text.substr(at + separator.size())};
}

qint64 timeField(std::string_view field) {
    const std::optional<qint64> value = parseNumber(field);
    if (!value) throw LayoutFault{"time field " + quoted(field) + " is not a number"};
    return *value;
}

std::chrono::microseconds parseTimeCode(std::string_view code) {
    // The clock before the first ",", the milliseconds up to the next one.
    const Split atComma = splitOnce(code, ",");
    if (!atComma.rest) throw LayoutFault{"time code without ','"};
    const std::string_view milliseconds = splitOnce(*atComma.rest, ",").head;
    // Hours, minutes and seconds are the first three ":" pieces of the clock.
    const Split afterHours = splitOnce(atComma.head, ":");
    const Split afterMinutes = splitOnce(afterHours.rest.value_or(std::string_view()), ":");
    if (!afterHours.rest || !afterMinutes.rest)
        throw LayoutFault{"clock " + quoted(atComma.head) + " without three ':' fields"};
    const std::string_view seconds = splitOnce(*afterMinutes.rest, ":").head;
    // Each field is a number; the sum is in microseconds, nothing range-tested.
    // A sum beyond the 64-bit range would wrap into a wrong time, so it fails instead.
    const qint64 fields[4] = {timeField(milliseconds), timeField(seconds), timeField(afterMinutes.head),
                              timeField(afterHours.head)};
    constexpr qint64 kScale[4] = {1'000, 1'000'000, 60'000'000, 3'600'000'000};
    qint64 total = 0;
    for (int i = 0; i < 4; ++i) {
        qint64 part;
        if (__builtin_mul_overflow(fields[i], kScale[i], &part) || __builtin_add_overflow(total, part, &total))
            throw LayoutFault{"time code " + quoted(code) + " out of range"};
    }
    return std::chrono::microseconds(total);
}

// The usual time line "H:MM:SS,mmm --> H:MM:SS,mmm" (1 to 9 hour digits, plain digits
// only, nothing else on the line), read in one go. The general path gives the same result
// for it and handles every other line.
class PlainTimeLine {
public:
    explicit PlainTimeLine(std::string_view line) : _line(line) {}

    bool read(std::chrono::microseconds& start, std::chrono::microseconds& end) {
        return code(start) && literal(" --> ") && code(end) && _at == _line.size();
    }

private:
    bool code(std::chrono::microseconds& time) {
        const std::size_t hourDigits = digitRun();
        if (hourDigits == 0 || hourDigits > 9) return false;
        const qint64 hours = number(_at - hourDigits, hourDigits);
        qint64 minutes, seconds, milliseconds;
        if (!literal(":") || !digits(2, minutes) || !literal(":") || !digits(2, seconds) || !literal(",") ||
            !digits(3, milliseconds))
            return false;
        time = std::chrono::microseconds(milliseconds * 1'000 + seconds * 1'000'000 + minutes * 60'000'000 +
                                         hours * 3'600'000'000);
        return true;
    }
    std::size_t digitRun() {
        const std::size_t from = _at;
        while (_at < _line.size() && _line[_at] >= '0' && _line[_at] <= '9') ++_at;
        return _at - from;
    }
    bool digits(std::size_t count, qint64& value) {
        const std::size_t from = _at;
        if (digitRun() != count) return false;
        value = number(from, count);
        return true;
    }
    qint64 number(std::size_t from, std::size_t count) const {
        qint64 value = 0;
        for (std::size_t k = from; k < from + count; ++k) value = value * 10 + (_line[k] - '0');
        return value;
    }
    bool literal(std::string_view text) {
        if (_line.substr(_at, text.size()) != text) return false;
        _at += text.size();
        return true;
    }

    std::string_view _line;
    std::size_t _at = 0;
};

// One line of the text: its bytes without the terminator, and its number counted from 1.
struct Line {
    const Byte* begin = nullptr;
    const Byte* end = nullptr;
    qint64 number = 0;

    bool empty() const { return begin == end; }
    std::string_view view() const { return {reinterpret_cast<const char*>(begin), std::size_t(end - begin)}; }
};

// Thrown by the line reader when the bytes at hand end inside a line and more may follow.
struct NeedMoreBytes {};

// Hands out the lines one by one, split at LF, CR LF and lone CR, checking UTF-8 on the way.
// A terminator at the very end adds no empty last line. The bytes may be a piece of the file
// (`complete` false): a line that would need bytes past them throws NeedMoreBytes.
class LineReader {
public:
    // Where the reader stands: the next line's first byte and the lines handed out so far.
    struct Mark {
        const Byte* next;
        qint64 number;
    };

    LineReader(const Byte* begin, const Byte* end, bool complete, qint64 linesBefore = 0)
        : _next(begin), _end(end), _complete(complete), _number(linesBefore) {}

    Mark mark() const { return {_next, _number}; }
    void reset(const Mark& mark) {
        _next = mark.next;
        _number = mark.number;
    }

    bool next(Line& line) {
        if (_next == _end) {
            if (!_complete) throw NeedMoreBytes{};
            return false;
        }
        ++_number;
        const Byte* p = _next;
        while (p != _end) {
#if defined(__SSE2__)
            // Skip 16 plain ASCII bytes at a time; stop at a terminator or a non-ASCII byte.
            while (_end - p >= 16) {
                const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
                const __m128i stops = _mm_or_si128(_mm_cmpeq_epi8(chunk, _mm_set1_epi8('\n')),
                                                   _mm_cmpeq_epi8(chunk, _mm_set1_epi8('\r')));
                const int mask = _mm_movemask_epi8(_mm_or_si128(stops, chunk));
                if (mask != 0) {
                    p += __builtin_ctz(unsigned(mask));
                    break;
                }
                p += 16;
            }
            if (p == _end) break;
#endif
            const Byte c = *p;
            if (c < 0x80) {
                if (c == '\n' || c == '\r') {
                    // A CR ending the piece may be the first half of CR LF.
                    if (c == '\r' && p + 1 == _end && !_complete) throw NeedMoreBytes{};
                    line = {_next, p, _number};
                    _next = p + (c == '\r' && p + 1 != _end && p[1] == '\n' ? 2 : 1);
                    return true;
                }
                ++p;
                continue;
            }
            // A character cut off by the end of the piece is judged once it is whole.
            if (_end - p < 4 && !_complete) throw NeedMoreBytes{};
            const int length = utf8CharLength(p, _end);
            if (length == 0) throw SrtEncodingError(_number);
            p += length;
        }
        if (!_complete) throw NeedMoreBytes{};
        line = {_next, p, _number};
        _next = p;
        return true;
    }

private:
    const Byte* _next;
    const Byte* _end;
    bool _complete;
    qint64 _number;
};

// An upper bound of the cue count, so the list is allocated once: in a file that parses,
// every empty line ends one cue and only the last cue may lack one.
std::size_t cueCountBound(const Byte* begin, const Byte* end) {
    if (begin == end) return 0;
    std::size_t emptyLines = (*begin == '\n' || *begin == '\r') ? 1 : 0;
    const Byte* p = begin;
#if defined(__SSE2__)
    // Per byte position: a terminator followed by a terminator is an empty line, except CR LF,
    // which is one terminator. Matches are summed in byte lanes, emptied before they overflow.
    const __m128i lf = _mm_set1_epi8('\n'), cr = _mm_set1_epi8('\r');
    while (end - p >= 17) {
        __m128i lanes = _mm_setzero_si128();
        for (int round = 0; round < 255 && end - p >= 17; ++round, p += 16) {
            const __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
            const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 1));
            const __m128i breakHere = _mm_or_si128(_mm_cmpeq_epi8(here, lf), _mm_cmpeq_epi8(here, cr));
            const __m128i breakNext = _mm_or_si128(_mm_cmpeq_epi8(next, lf), _mm_cmpeq_epi8(next, cr));
            const __m128i crLf = _mm_and_si128(_mm_cmpeq_epi8(here, cr), _mm_cmpeq_epi8(next, lf));
            lanes = _mm_sub_epi8(lanes, _mm_andnot_si128(crLf, _mm_and_si128(breakHere, breakNext)));
        }
        const __m128i sums = _mm_sad_epu8(lanes, _mm_setzero_si128());
        emptyLines += std::size_t(_mm_cvtsi128_si32(sums)) + std::size_t(_mm_extract_epi16(sums, 4));
    }
#endif
    for (; p + 1 < end; ++p) {
        const bool first = p[0] == '\n' || p[0] == '\r';
        const bool second = p[1] == '\n' || p[1] == '\r';
        emptyLines += first & second & !(p[0] == '\r' && p[1] == '\n');
    }
    // The smallest cue ("0", "0:0:0,0 --> 0:0:0,0", an empty line) takes 23 bytes.
    return std::min(emptyLines + 1, std::size_t(end - begin) / 23 + 1);
}

// The text lines' bytes, terminators included, as one text with each terminator made "\n".
// The bytes are valid UTF-8.
QString joinedText(const Byte* begin, const Byte* end) {
    qsizetype units = 0;
    for (const Byte* p = begin; p != end; ++p) {
        const Byte c = *p;
        units += (c & 0xC0) != 0x80;
        units += c >= 0xF0;                                 // a surrogate pair
        units -= c == '\n' && p != begin && p[-1] == '\r';  // CR LF is one line feed
    }
    QString text(units, Qt::Uninitialized);
    auto* out = reinterpret_cast<char16_t*>(text.data());
    const Byte* p = begin;
    while (p != end) {
        const Byte c = *p;
        if (c < 0x80) {
            if (c == '\r') {
                *out++ = u'\n';
                p += (p + 1 != end && p[1] == '\n') ? 2 : 1;
            } else {
                *out++ = c;
                ++p;
            }
        } else if (c < 0xE0) {
            *out++ = char16_t(((c & 0x1F) << 6) | (p[1] & 0x3F));
            p += 2;
        } else if (c < 0xF0) {
            *out++ = char16_t(((c & 0x0F) << 12) | ((p[1] & 0x3F) << 6) | (p[2] & 0x3F));
            p += 3;
        } else {
            const char32_t u = ((c & 0x07) << 18) | ((p[1] & 0x3F) << 12) | ((p[2] & 0x3F) << 6) | (p[3] & 0x3F);
            *out++ = char16_t(0xD800 + ((u - 0x10000) >> 10));
            *out++ = char16_t(0xDC00 + ((u - 0x10000) & 0x3FF));
            p += 4;
        }
    }
    return text;
}

// The text lines joined with "\n" and trimmed of white space at both ends. Trimming the
// raw bytes is the same: every terminator is white space, like the "\n" that replaces it.
QString cueText(const Line& first, const Line& last) {
    if (!first.begin) return QString();
    const std::string_view trimmed =
        trimWhiteSpace({reinterpret_cast<const char*>(first.begin), std::size_t(last.end - first.begin)});
    auto* begin = reinterpret_cast<const Byte*>(trimmed.data());
    return joinedText(begin, begin + trimmed.size());
}

// Parses whole cues into `subtitles` until the lines run out. When the bytes at hand end
// inside a cue (and more may follow), the reader is put back to the cue's start and that
// start is returned; nullptr when every cue is read.
const Byte* parseCues(LineReader& lines, std::vector<Subtitle>& subtitles) {
    Line indexLine, timeLine, textLine, firstText, lastText;
    for (;;) {
        const LineReader::Mark cueStart = lines.mark();
        try {
            if (!lines.next(indexLine)) return nullptr;
            // The index line, then the time line, which must exist.
            if (!lines.next(timeLine))
                throw SrtParseError(indexLine.number, indexLine.empty()
                                                          ? "empty line where a cue index is expected"
                                                          : "the file ends after the cue index, without a time line");
            // The text lines run up to the first empty line, which is passed over.
            firstText = lastText = Line();
            while (lines.next(textLine) && !textLine.empty()) {
                if (!firstText.begin) firstText = textLine;
                lastText = textLine;
            }
        } catch (const NeedMoreBytes&) {
            lines.reset(cueStart);
            return cueStart.next;
        }
        // The index is a number.
        const std::optional<qint64> index = parseNumber(indexLine.view());
        if (!index)
            throw SrtParseError(indexLine.number, indexLine.empty()
                                                      ? "empty line where a cue index is expected"
                                                      : "cue index " + quoted(indexLine.view()) + " is not a number");
        // The start and end codes are the first two pieces around " --> ".
        std::chrono::microseconds startTime, endTime;
        if (PlainTimeLine(timeLine.view()).read(startTime, endTime)) {
            subtitles.emplace_back(*index, startTime, endTime, cueText(firstText, lastText));
            continue;
        }
        const Split atArrow = splitOnce(timeLine.view(), " --> ");
        if (!atArrow.rest) throw SrtParseError(timeLine.number, "time line without ' --> '");
        try {
            startTime = parseTimeCode(atArrow.head);
            endTime = parseTimeCode(splitOnce(*atArrow.rest, " --> ").head);
        } catch (const LayoutFault& fault) {
            throw SrtParseError(timeLine.number, fault.reason);
        }
        subtitles.emplace_back(*index, startTime, endTime, cueText(firstText, lastText));
    }
}

// Large fresh memory is faulted in a page at a time, which costs more than the parse on some
// machines; huge pages take a 512th of the faults. Only a hint: nothing changes if refused.
void adviseHugePages(void* data, std::size_t bytes) {
    constexpr std::uintptr_t kHuge = 2 << 20;
    const std::uintptr_t begin = (reinterpret_cast<std::uintptr_t>(data) + kHuge - 1) & ~(kHuge - 1);
    const std::uintptr_t end = (reinterpret_cast<std::uintptr_t>(data) + bytes) & ~(kHuge - 1);
    if (end > begin) madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
}

bool startsWithByteOrderMark(const Byte* begin, const Byte* end) {
    return end - begin >= 3 && begin[0] == 0xEF && begin[1] == 0xBB && begin[2] == 0xBF;
}

}  // namespace

std::vector<Subtitle> parseSrt(std::string_view bytes) {
    auto* begin = reinterpret_cast<const Byte*>(bytes.data());
    auto* end = begin + bytes.size();
    if (startsWithByteOrderMark(begin, end)) begin += 3;

    std::vector<Subtitle> subtitles;
    subtitles.reserve(cueCountBound(begin, end));
    LineReader lines(begin, end, true);
    parseCues(lines, subtitles);
    return subtitles;
}

std::vector<Subtitle> parseSrt(QIODevice& device, const QString& name, qint64 maxBytes, std::size_t pieceBytes) {
    // The file is read a piece at a time into one buffer, which holds the unfinished cue and
    // the next piece: the whole file is never in memory, and the buffer's pages are reused.
    pieceBytes = std::max<std::size_t>(pieceBytes, 4);
    std::size_t capacity = pieceBytes;
    std::unique_ptr<Byte[]> buffer(new Byte[capacity]);
    std::size_t held = 0;
    bool complete = false, atFileStart = true;
    qint64 linesBefore = 0;
    qint64 readSoFar = 0;

    std::vector<Subtitle> subtitles;
    // The smallest cue takes 23 bytes. Pages of the reserve that no cue reaches are never touched.
    if (const qint64 size = std::min(device.size(), maxBytes); size > 0 && !device.isSequential()) {
        subtitles.reserve(std::size_t(size) / 23 + 1);
        adviseHugePages(subtitles.data(), subtitles.capacity() * sizeof(Subtitle));
    }
    for (;;) {
        // Fill the buffer after what it holds.
        while (!complete && held < capacity) {
            // One byte past the budget tells a source that is too large.
            const qint64 wanted = std::min(qint64(capacity - held), maxBytes + 1 - readSoFar);
            const qint64 read = device.read(reinterpret_cast<char*>(buffer.get() + held), wanted);
            if (read < 0)
                throw SrtParseError(0, "cannot read " + name.toStdString() + ": " + device.errorString().toStdString());
            readSoFar += read;
            if (readSoFar > maxBytes) throw SrtSourceTooLarge();
            if (read == 0) complete = true;
            held += std::size_t(read);
        }
        const Byte* begin = buffer.get();
        const Byte* end = begin + held;
        if (atFileStart) {
            atFileStart = false;
            if (startsWithByteOrderMark(begin, end)) begin += 3;
        }
        LineReader lines(begin, end, complete, linesBefore);
        const Byte* unfinished = parseCues(lines, subtitles);
        if (!unfinished) return subtitles;
        // Keep the unfinished cue at the front; a cue longer than the buffer makes it grow.
        linesBefore = lines.mark().number;
        held = std::size_t(end - unfinished);
        if (held == capacity) {
            capacity *= 2;
            std::unique_ptr<Byte[]> larger(new Byte[capacity]);
            std::memcpy(larger.get(), unfinished, held);
            buffer = std::move(larger);
        } else {
            std::memmove(buffer.get(), unfinished, held);
        }
    }
}

std::chrono::microseconds _parseTimeCode(const QString& code) {
    try {
        return parseTimeCode(code.toStdString());
    } catch (const LayoutFault& fault) {
        throw SrtParseError(0, fault.reason);
    }
}

}  // namespace app
