// Fuzzes the subtitle parse core. Besides surviving AddressSanitizer and
// UndefinedBehaviorSanitizer, every input must either fail with a message naming a line,
// or give cues that
//   - equal what a plain, slow reading of the layout gives (a second implementation below),
//   - have text without white space at either end, without CR and without an empty line,
//   - have times in whole milliseconds,
//   - parse back to the same cues when written out again,
// and reading the bytes in pieces must give the same cues or the same failure.
#include <QBuffer>
#include <QList>
#include <QString>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "subtitles/srt_parser.h"

namespace {

using app::Subtitle;

// Aborts instead of returning, so the fuzzer records the current input as a crash; unlike assert,
// it also works in a build with NDEBUG.
void check(bool condition, const char* what) {
    if (!condition) {
        std::fprintf(stderr, "invariant broken: %s\n", what);
        std::abort();
    }
}

// ---- The slow reading: decode everything, split into lines, walk them as described. ----

std::optional<std::u32string> decodeUtf8(const uint8_t* data, size_t size) {
    std::u32string out;
    size_t i = 0;
    while (i < size) {
        const uint8_t c = data[i];
        int length;
        char32_t u;
        if (c < 0x80) {
            length = 1;
            u = c;
        } else if ((c & 0xE0) == 0xC0) {
            length = 2;
            u = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            length = 3;
            u = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            length = 4;
            u = c & 0x07;
        } else
            return std::nullopt;
        // Tested before the loop below reads the continuation bytes, so a sequence cut off at the
        // end of the input fails instead of reading past it.
        if (i + length > size) return std::nullopt;
        for (int k = 1; k < length; ++k) {
            if ((data[i + k] & 0xC0) != 0x80) return std::nullopt;
            // Each continuation byte adds six bits: E2 82 AC starts as 0x02, becomes 0x82 and then
            // 0x20AC.
            u = (u << 6) | (data[i + k] & 0x3F);
        }
        // Indexed by sequence length, the smallest code point that needs that many bytes. Longer
        // spellings of smaller values are refused: C0 80 decodes to 0, which is below 0x80.
        // Surrogates and values above 0x10FFFF are refused as well.
        static const char32_t kSmallest[5] = {0, 0, 0x80, 0x800, 0x10000};
        if (u < kSmallest[length] || u > 0x10FFFF || (u >= 0xD800 && u <= 0xDFFF)) return std::nullopt;
        out.push_back(u);
        i += length;
    }
    return out;
}

// Shared by trim and by the final check of the fast parse, so both go by the same set. It includes
// U+FEFF, so a byte order mark at either end of a field or text is trimmed too.
bool isWhiteSpace(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000 ||
           c == 0xFEFF;
}

std::u32string trim(const std::u32string& s) {
    size_t b = 0, e = s.size();
    while (b < e && isWhiteSpace(s[b])) ++b;
    while (e > b && isWhiteSpace(s[e - 1])) --e;
    return s.substr(b, e - b);
}

// Gives at least one piece, an empty one for an empty text, so callers may read piece 0 without a
// check. The separator must not be empty, or the search would never advance.
std::vector<std::u32string> split(const std::u32string& s, const std::u32string& separator) {
    std::vector<std::u32string> pieces;
    size_t from = 0;
    for (;;) {
        const size_t at = s.find(separator, from);
        if (at == std::u32string::npos) break;
        pieces.push_back(s.substr(from, at - from));
        from = at + separator.size();
    }
    pieces.push_back(s.substr(from));
    return pieces;
}

std::optional<int64_t> number(const std::u32string& field) {
    const std::u32string t = trim(field);
    size_t i = 0;
    bool negative = false;
    // The sign is consumed here, so the digit loop below refuses a second one.
    if (!t.empty() && (t[0] == U'+' || t[0] == U'-')) negative = t[i++] == U'-';
    // An empty field, or a sign with no digits after it, is not a number.
    if (i == t.size()) return std::nullopt;
    __int128 value = 0;
    for (; i < t.size(); ++i) {
        if (t[i] < U'0' || t[i] > U'9') return std::nullopt;
        value = value * 10 + (t[i] - U'0');
        // Checked after each digit so that a long run of digits cannot overflow the 128 bits. 2^63
        // itself still passes, because -9223372036854775808 is a valid result; the range check
        // after the sign is applied refuses it when positive.
        if (value > (__int128(1) << 63)) return std::nullopt;
    }
    if (negative) value = -value;
    if (value > INT64_MAX || value < INT64_MIN) return std::nullopt;
    return int64_t(value);
}

// Needs at least two comma pieces and three clock pieces and ignores further ones: "1:2:3:4,5,6"
// reads as 1 h, 2 min, 3 s, 5 ms.
std::optional<int64_t> timeCode(const std::u32string& code) {
    const auto comma = split(code, U",");
    if (comma.size() < 2) return std::nullopt;
    const auto clock = split(comma[0], U":");
    if (clock.size() < 3) return std::nullopt;
    const auto h = number(clock[0]), m = number(clock[1]), s = number(clock[2]), ms = number(comma[1]);
    if (!h || !m || !s || !ms) return std::nullopt;
    // The sum is in microseconds: "00:01:02,500" gives 500000 + 2000000 + 60000000 = 62500000.
    // Fields are not limited to 59 or 999 and may be negative, so the sum is made in 128 bits and
    // its range tested afterwards.
    const __int128 total =
        __int128(*ms) * 1000 + __int128(*s) * 1000000 + __int128(*m) * 60000000 + __int128(*h) * 3600000000LL;
    if (total > INT64_MAX || total < INT64_MIN) return std::nullopt;
    return int64_t(total);
}

// What the slow reading expects of one cue; start and end are in microseconds, and text is held as
// code points.
struct SlowCue {
    int64_t index, start, end;
    std::u32string text;
};

std::optional<std::vector<SlowCue>> slowParse(const uint8_t* data, size_t size) {
    // Only one byte order mark is dropped here; a second one stays in the first line, where number
    // trims it as white space.
    if (size >= 3 && data[0] == 0xEF && data[1] == 0xBB && data[2] == 0xBF) data += 3, size -= 3;
    const auto text = decodeUtf8(data, size);
    if (!text) return std::nullopt;
    std::vector<std::u32string> lines;
    std::u32string line;
    for (size_t i = 0; i < text->size(); ++i) {
        const char32_t c = (*text)[i];
        if (c == U'\n' || c == U'\r') {
            lines.push_back(line);
            line.clear();
            // CR LF ends one line, not two; a CR alone ends a line as well.
            if (c == U'\r' && i + 1 < text->size() && (*text)[i + 1] == U'\n') ++i;
        } else {
            line.push_back(c);
        }
    }
    // A last line without a line end counts only when it has characters, so "a" and "a\n" both
    // give one line.
    if (!line.empty()) lines.push_back(line);
    std::vector<SlowCue> cues;
    size_t p = 0;
    while (p < lines.size()) {
        // Each block needs a number line and a time line. A second empty line after a block
        // therefore starts a new block, which fails here or at its number.
        if (p + 1 >= lines.size()) return std::nullopt;
        // The search for the closing empty line starts after the first two lines, so a cue without
        // text has end == p + 2. A line holding only spaces is not empty and stays part of the
        // text.
        size_t end = p + 2;
        while (end < lines.size() && !lines[end].empty()) ++end;
        const auto index = number(lines[p]);
        if (!index) return std::nullopt;
        const auto arrow = split(lines[p + 1], U" --> ");
        if (arrow.size() < 2) return std::nullopt;
        const auto start = timeCode(arrow[0]), stop = timeCode(arrow[1]);
        if (!start || !stop) return std::nullopt;
        std::u32string joined;
        for (size_t k = p + 2; k < end; ++k) {
            if (k > p + 2) joined += U'\n';
            joined += lines[k];
        }
        cues.push_back({*index, *start, *stop, trim(joined)});
        // Steps over the one empty line that closed the block; at the end of the input this goes
        // past lines.size() and ends the loop.
        p = end + 1;
    }
    return cues;
}

// ---- Checks of the fast parse. ----

std::u32string toU32(const QString& s) {
    std::u32string out;
    // toUcs4 joins surrogate pairs, so the text can be compared code point by code point with the
    // slow reading.
    for (char32_t c : s.toUcs4()) out.push_back(c);
    return out;
}

std::string writeBack(const std::vector<Subtitle>& cues) {
    std::string out;
    for (const Subtitle& cue : cues) {
        // The whole time goes into the millisecond field, which has no upper limit: 62500000 µs is
        // written as "0:0:0,62500". Dividing by 1000 loses nothing only because whole milliseconds
        // were checked before.
        out += std::to_string(cue.index) + "\n0:0:0," + std::to_string(cue.startTime.count() / 1000) + " --> 0:0:0," +
               std::to_string(cue.endTime.count() / 1000) + "\n";
        // An empty text gets no line of its own: that line would close the block, and the next one
        // would then start a block that fails.
        if (!cue.text.isEmpty()) out += cue.text.toStdString() + "\n";
        out += "\n";
    }
    return out;
}

// The parse of the same bytes read in pieces of `piece` bytes: the cues, or the failure.
std::pair<std::optional<std::vector<Subtitle>>, std::string> parseInPieces(const uint8_t* data, size_t size,
                                                                           size_t piece) {
    // fromRawData does not copy, so the device reads the fuzzer's own bytes, which must outlive
    // it.
    QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    QBuffer device(&bytes);
    device.open(QIODevice::ReadOnly);
    try {
        return {app::parseSrt(device, QStringLiteral("input"), qint64(size), piece), {}};
    } catch (const app::SrtParseError& error) {
        return {std::nullopt, error.what()};
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::optional<std::vector<Subtitle>> cues;
    std::string failure;
    try {
        cues = app::parseSrt(std::string_view(reinterpret_cast<const char*>(data), size));
    } catch (const app::SrtParseError& error) {
        // Copied, because the exception and its message end with this handler, while the runs in
        // pieces are compared with it later.
        failure = error.what();
        check(error.line() >= 1, "a failure names its line");
        check(std::strncmp(error.what(), "line ", 5) == 0, "a failure message starts with its line");
        // Decoding replaces ill-formed bytes by U+FFFD, so a message that is not UTF-8 would come
        // back with other bytes.
        check(QString::fromUtf8(error.what()).toUtf8() == QByteArray(error.what()), "the message is UTF-8");
    }
    // Pieces of one byte put a boundary inside every CR LF pair and every multi-byte character;
    // the larger sizes move the boundaries elsewhere.
    for (size_t piece : {size_t(1), size_t(5), size_t(64)}) {
        const auto [piecewise, piecewiseFailure] = parseInPieces(data, size, piece);
        check(piecewise == cues && piecewiseFailure == failure, "read in pieces, the same cues or failure");
    }
    const auto slow = slowParse(data, size);
    // The slow reading gives no message, so only the fact of failing is compared. This check also
    // makes it valid to use *slow once cues is known to be set.
    check(cues.has_value() == slow.has_value(), "fails exactly when the slow reading fails");
    if (!cues) return 0;

    // Must come before the loop, which indexes both lists by the same position.
    check(cues->size() == slow->size(), "as many cues as the slow reading");
    for (size_t i = 0; i < cues->size(); ++i) {
        const Subtitle& cue = (*cues)[i];
        const SlowCue& expected = (*slow)[i];
        check(cue.index == expected.index, "index as the slow reading");
        check(cue.startTime.count() == expected.start && cue.endTime.count() == expected.end,
              "times as the slow reading");
        const std::u32string text = toU32(cue.text);
        check(text == expected.text, "text as the slow reading");
        check(text.empty() || (!isWhiteSpace(text.front()) && !isWhiteSpace(text.back())), "text is trimmed");
        check(text.find(U'\r') == std::u32string::npos, "no CR in a text");
        check(text.find(U"\n\n") == std::u32string::npos, "no empty line in a text");
        check(cue.startTime.count() % 1000 == 0 && cue.endTime.count() % 1000 == 0, "whole milliseconds");
        check(cue.toString().startsWith(QStringLiteral("Subtitle {index: ")), "text form");
    }
    // Outside any try block: if the parser refuses the written text, the exception escapes and
    // stops the fuzzer as a finding.
    const std::vector<Subtitle> again = app::parseSrt(writeBack(*cues));
    check(again == *cues, "written out and parsed again, the cues are the same");
    return 0;
}
