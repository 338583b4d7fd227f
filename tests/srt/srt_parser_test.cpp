/*
 * Checks the SRT parser by what it returns and by the messages of the errors it throws. One static
 * table of inputs feeds two parameterised tests: the first compares a parse of the whole bytes
 * with the cues or the failure written in the table, the second parses the same bytes through a
 * device in pieces of several sizes and compares that with the whole-bytes result. Separate tests
 * then cover time codes, the long and short duration texts, a file of 2000 cues, the byte budget
 * and a device that cannot be read.
 */
#include "subtitles/srt_parser.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>
#include <optional>
#include <string>
#include <vector>

namespace app {
namespace {

using std::chrono::microseconds;

// An expected cue in plain literals, which keeps the table short. Times are microsecond counts, so
// 4 s is 4'000'000, and `text` is UTF-8; the test below turns both into the types of a Subtitle
// before comparing.
struct Cue {
    qint64 index;
    qint64 start;
    qint64 end;
    const char* text;
};

// One row of the table. `name` also becomes the last part of the test's name, so it must be unique
// among the rows and hold nothing but letters, digits and underscores.
struct ParseCase {
    const char* name;
    // A std::string so that an input can hold NUL bytes. Such rows must pass their length, because
    // a bare literal would end at its first NUL: "1\0\n" is 3 bytes and the time line after it 20,
    // hence the 23 in NulInIndex.
    std::string input;
    std::vector<Cue> cues;
    const char* failure = nullptr;  // the expected message when the parse fails
};

// googletest finds this through the type's namespace and prints the row's name when it describes a
// parameter; without it the output would show the raw bytes of the struct.
std::ostream& operator<<(std::ostream& out, const ParseCase& c) {
    return out << c.name;
}

// Builds the table on the first call, which comes from the suite's instantiation while static
// objects are still being set up. A static local is ready whenever it is asked for, which a global
// in another source file would not guarantee.
const std::vector<ParseCase>& parseCases() {
    static const std::vector<ParseCase> cases = {
        {"EmptyFile", "", {}},
        {"FourLineCue", "1\n00:00:01,000 --> 00:00:04,000\nHello\n\n", {{1, 1'000'000, 4'000'000, "Hello"}}},
        {"TwoTextLinesJoinedAndTrimmed",
         "1\n00:00:01,000 --> 00:00:02,000\n \t\u3000a  b\nc\t d \u3000\n\n",
         {{1, 1'000'000, 2'000'000, "a  b\nc\t d"}}},
        {"TrimmingAllWhiteSpaceKinds",
         "1\n0:0:0,0 --> 0:0:0,0\n\u0085\u00a0\u1680\u2000\u200a\u2028\u2029\u202f\u205f\ufeff\v\fx"
         "\u3000\u2009\u00a0\n\n",
         {{1, 0, 0, "x"}}},
        {"WhiteSpaceOnlyFirstLineTrimmedAcrossTheBreak", "1\n0:0:0,0 --> 0:0:0,0\n  \nx\n", {{1, 0, 0, "x"}}},
        {"NonBreakingLookalikeNotTrimmed", "1\n0:0:0,0 --> 0:0:0,0\n\u200bx\u2060\n", {{1, 0, 0, "\u200bx\u2060"}}},
        {"LastCueWithoutFinalEmptyLine",
         "1\n00:00:01,000 --> 00:00:02,000\nA\n\n2\n00:00:03,000 --> 00:00:04,000\nB\nC\n",
         {{1, 1'000'000, 2'000'000, "A"}, {2, 3'000'000, 4'000'000, "B\nC"}}},
        {"LastCueWithoutAnyFinalBreak", "1\n00:00:01,000 --> 00:00:02,000\nB\nC", {{1, 1'000'000, 2'000'000, "B\nC"}}},
        {"EmptyText",
         "1\n00:00:01,000 --> 00:00:02,000\n\n2\n00:00:03,000 --> 00:00:04,000\nB\n",
         {{1, 1'000'000, 2'000'000, ""}, {2, 3'000'000, 4'000'000, "B"}}},
        {"EmptyTextAtTheEnd", "1\n00:00:01,000 --> 00:00:02,000", {{1, 1'000'000, 2'000'000, ""}}},
        {"CrLf",
         "1\r\n00:00:01,000 --> 00:00:02,000\r\nA\r\nB\r\n\r\n2\r\n00:00:03,000 --> 00:00:04,000\r\nC\r\n",
         {{1, 1'000'000, 2'000'000, "A\nB"}, {2, 3'000'000, 4'000'000, "C"}}},
        {"LoneCr",
         "1\r00:00:01,000 --> 00:00:02,000\rA\rB\r\r2\r00:00:03,000 --> 00:00:04,000\rC\r",
         {{1, 1'000'000, 2'000'000, "A\nB"}, {2, 3'000'000, 4'000'000, "C"}}},
        {"MixedLineEnds",
         "1\r\n00:00:01,000 --> 00:00:02,000\nA\rB\r\n\n2\r00:00:03,000 --> 00:00:04,000\n",
         {{1, 1'000'000, 2'000'000, "A\nB"}, {2, 3'000'000, 4'000'000, ""}}},
        {"ByteOrderMark",
         "\xEF\xBB\xBF"
         "7\n00:00:01,000 --> 00:00:02,000\nA\n",
         {{7, 1'000'000, 2'000'000, "A"}}},
        {"LineOfSpacesIsNotASeparator",
         "1\n00:00:01,000 --> 00:00:02,000\nA\n  \n2\n00:00:03,000 --> 00:00:04,000\nB\n\n"
         "3\n00:00:05,000 --> 00:00:06,000\nC\n",
         {{1, 1'000'000, 2'000'000, "A\n  \n2\n00:00:03,000 --> 00:00:04,000\nB"}, {3, 5'000'000, 6'000'000, "C"}}},
        {"TimeCodeWithAllFields", "1\n01:02:03,456 --> 00:00:00,000\n", {{1, 3'723'456'000, 0, ""}}},
        {"MillisecondsAreACount", "1\n00:00:01,5 --> 00:00:01,5000\n", {{1, 1'005'000, 6'000'000, ""}}},
        {"MinutesNotRangeTested", "1\n00:75:00,000 --> 00:00:75,000\n", {{1, 4'500'000'000, 75'000'000, ""}}},
        {"NegativeFieldsTakenAsTheyAre", "1\n-01:00:00,000 --> 00:00:01,-1\n", {{1, -3'600'000'000, 999'000, ""}}},
        {"LeadingSpaceBeforeTimeCode", "1\n 00:00:01,000 -->  00:00:02,000 \n", {{1, 1'000'000, 2'000'000, ""}}},
        {"SignedAndPaddedIndex",
         "\u3000+12 \n0:0:0,0 --> 0:0:0,0\n\n-3\n0:0:0,0 --> 0:0:0,0\n",
         {{12, 0, 0, ""}, {-3, 0, 0, ""}}},
        {"ExtraClockAndCommaPiecesIgnored",
         "1\n00:00:01:99,000,abc --> 00:00:02,000\n",
         {{1, 1'000'000, 2'000'000, ""}}},
        {"ThreeCodesOnATimeLine",
         "1\n00:00:01,000 --> 00:00:02,000 --> garbage\nA\n",
         {{1, 1'000'000, 2'000'000, "A"}}},
        {"IndexesKeptAsWritten",
         "5\n0:0:1,0 --> 0:0:2,0\na\n\n3\n0:0:3,0 --> 0:0:4,0\nb\n\n3\n0:0:5,0 --> 0:0:6,0\nc\n",
         {{5, 1'000'000, 2'000'000, "a"}, {3, 3'000'000, 4'000'000, "b"}, {3, 5'000'000, 6'000'000, "c"}}},
        {"EndBeforeStartNotCompared", "1\n00:00:05,000 --> 00:00:01,000\n", {{1, 5'000'000, 1'000'000, ""}}},
        {"LargestIndex", "9223372036854775807\n0:0:0,0 --> 0:0:0,0\n", {{9223372036854775807LL, 0, 0, ""}}},
        {"SmallestIndex",
         "-9223372036854775808\n0:0:0,0 --> 0:0:0,0\n",
         {{std::numeric_limits<qint64>::min(), 0, 0, ""}}},
        {"FourByteCharacters", "1\n0:0:0,0 --> 0:0:0,0\n\U0001F600 ok\n", {{1, 0, 0, "\U0001F600 ok"}}},

        {"TwoEmptyLinesBetweenCues",
         "1\n00:00:01,000 --> 00:00:02,000\nA\n\n\n2\n00:00:03,000 --> 00:00:04,000\nB\n",
         {},
         "line 5: empty line where a cue index is expected"},
        {"TwoEmptyLinesAtTheEnd",
         "1\n00:00:01,000 --> 00:00:02,000\nA\n\n\n",
         {},
         "line 5: empty line where a cue index is expected"},
        {"ThreeEmptyLinesAtTheEnd",
         "1\n00:00:01,000 --> 00:00:02,000\nA\n\n\n\n",
         {},
         "line 5: empty line where a cue index is expected"},
        {"EmptyLineBeforeFirstCue",
         "\n1\n00:00:01,000 --> 00:00:02,000\nA\n",
         {},
         "line 1: empty line where a cue index is expected"},
        {"EndsAfterIndex",
         "1\n00:00:01,000 --> 00:00:02,000\nA\n\n2\n",
         {},
         "line 5: the file ends after the cue index, without a time line"},
        {"IndexNotANumber", "1a\n00:00:01,000 --> 00:00:02,000\n", {}, "line 1: cue index '1a' is not a number"},
        {"IndexOnlySign", "-\n00:00:01,000 --> 00:00:02,000\n", {}, "line 1: cue index '-' is not a number"},
        {"IndexOverflow",
         "9223372036854775808\n0:0:0,0 --> 0:0:0,0\n",
         {},
         "line 1: cue index '9223372036854775808' is not a number"},
        {"IndexWithHexPrefix", "0x10\n0:0:0,0 --> 0:0:0,0\n", {}, "line 1: cue index '0x10' is not a number"},
        {"IndexWithFullWidthDigits", "\uff11\n0:0:0,0 --> 0:0:0,0\n", {}, "line 1: cue index"},
        {"DotsBeforeMilliseconds", "1\n00:00:01.000 --> 00:00:02.000\n", {}, "line 2: time code without ','"},
        {"ArrowWithoutSpaces", "1\n00:00:01,000-->00:00:02,000\n", {}, "line 2: time line without ' --> '"},
        {"ClockWithTwoFields", "1\n01:02,000 --> 00:00:02,000\n", {}, "line 2: clock '01:02' without three ':' fields"},
        {"PositionDataAfterEndCode",
         "1\n00:00:01,000 --> 00:00:02,000 X1:10 X2:20\n",
         {},
         "line 2: time field '000 X1:10 X2:20' is not a number"},
        {"EmptyTimeField", "1\n00::01,000 --> 00:00:02,000\n", {}, "line 2: time field '' is not a number"},
        {"TimeOutOfRange",
         "1\n2562047789:00:00,000 --> 0:0:0,0\n",
         {},
         "line 2: time code '2562047789:00:00,000' out of range"},
        {"InvalidUtf8",
         "1\n0:0:0,0 --> 0:0:0,0\nok\n\n2\n0:0:0,0 --> 0:0:0,0\n\xC3\x28\n",
         {},
         "line 7: not valid UTF-8"},
        {"OverlongUtf8", "1\n0:0:0,0 --> 0:0:0,0\n\xC0\xAF\n", {}, "line 3: not valid UTF-8"},
        {"SurrogateInUtf8", "1\n0:0:0,0 --> 0:0:0,0\n\xED\xA0\x80\n", {}, "line 3: not valid UTF-8"},
        {"TruncatedUtf8AtTheEnd", "1\n0:0:0,0 --> 0:0:0,0\n\xE4\xB8", {}, "line 3: not valid UTF-8"},
        {"Gbk", "1\n0:0:0,0 --> 0:0:0,0\n\xC4\xE3\xBA\xC3\n", {}, "line 3: not valid UTF-8"},
        {"Utf16",
         std::string("\xFF\xFE"
                     "1\0\n\0",
                     6),
         {},
         "line 1: not valid UTF-8"},
        {"SecondByteOrderMarkIsWhiteSpace",
         "\xEF\xBB\xBF\xEF\xBB\xBF"
         "1\n0:0:0,0 --> 0:0:0,0\n",
         {{1, 0, 0, ""}}},
        {"NulInIndex", std::string("1\0\n0:0:0,0 --> 0:0:0,0\n", 23), {}, "line 1: cue index"},
    };
    return cases;
}

// Holds no state of its own; it ties both TEST_P bodies below to the same rows.
class ParseSrtTest : public testing::TestWithParam<ParseCase> {};

// A row with a `failure` must throw SrtParseError with that message; a row without one must give
// exactly its cues, in order.
TEST_P(ParseSrtTest, GivesTheCuesOrTheFailure) {
    const ParseCase& c = GetParam();
    if (c.failure) {
        try {
            const auto cues = parseSrt(c.input);
            // Reached when the parse returned although it had to throw. FAIL also leaves the test;
            // an exception of another type passes the handler below and googletest reports it.
            FAIL() << "parsed " << cues.size() << " cues, expected: " << c.failure;
        } catch (const SrtParseError& error) {
            EXPECT_EQ(std::string(error.what()).rfind(c.failure, 0), 0u) << error.what();
        }
        return;
    }
    std::vector<Subtitle> expected;
    for (const Cue& cue : c.cues)
        expected.emplace_back(cue.index, microseconds(cue.start), microseconds(cue.end), QString::fromUtf8(cue.text));
    const std::vector<Subtitle> cues = parseSrt(c.input);
    // Must be an ASSERT: the loop below indexes `expected` by the number of parsed cues and would
    // run past its end if the parse gave too many.
    ASSERT_EQ(cues.size(), expected.size());
    for (std::size_t i = 0; i < cues.size(); ++i)
        EXPECT_EQ(cues[i], expected[i]) << "cue " << i << ": " << cues[i].toString().toStdString() << "\nexpected "
                                        << expected[i].toString().toStdString();
}

// Without this the two TEST_P bodies would not run. The lambda names the tests after their rows
// instead of numbering them, so a single row can be picked with a filter.
INSTANTIATE_TEST_SUITE_P(Cases, ParseSrtTest, testing::ValuesIn(parseCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// What a parse gives: the cues, or the failure's message.
struct Outcome {
    // Empty when the parse threw, since a parse that throws hands back no cues, not even those
    // before the bad line.
    std::vector<Subtitle> cues;
    std::string failure;
    bool operator==(const Outcome&) const = default;
};

// Runs a parse and turns its end into a value, so that two parses can be compared whether they
// succeed or fail. Just SrtParseError is caught; another exception ends the test as a failure.
template <typename Parse>
Outcome outcomeOf(Parse parse) {
    try {
        return {parse(), {}};
    } catch (const SrtParseError& error) {
        return {{}, error.what()};
    }
}

// A file read in pieces gives what its whole bytes give, wherever the pieces end: inside a
// CR LF, a UTF-8 character, a cue, or with a cue longer than the buffer.
TEST_P(ParseSrtTest, InPiecesGivesWhatTheWholeBytesGive) {
    const std::string& input = GetParam().input;
    // The yardstick for the pieces. Whether it is right is the business of the test above; here
    // the two ways of reading merely have to agree.
    const Outcome whole = outcomeOf([&] { return parseSrt(input); });
    // Size 1 cuts between all neighbouring bytes, the small sizes cut at shifting places in line
    // breaks and characters, and 1 << 20 bytes is longer than the inputs in the table, so it takes
    // them in one go.
    for (std::size_t piece : {1, 2, 3, 4, 5, 7, 16, 64, 1 << 20}) {
        // The buffer reads from this array without owning it, so `bytes` has to be declared first
        // and outlive `device`. The explicit size keeps NUL bytes in the input.
        QByteArray bytes(input.data(), qsizetype(input.size()));
        QBuffer device(&bytes);
        ASSERT_TRUE(device.open(QIODevice::ReadOnly));
        const Outcome inPieces =
            outcomeOf([&] { return parseSrt(device, QStringLiteral("buffer"), bytes.size(), piece); });
        // The message includes the line number, so this also fails when a cut makes the parser
        // count a line twice, for instance by taking a split CR LF for two breaks.
        EXPECT_EQ(inPieces.failure, whole.failure) << "pieces of " << piece;
        EXPECT_TRUE(inPieces.cues == whole.cues) << "pieces of " << piece;
    }
}

struct TimeCodeCase {
    const char* code;
    // No value means that the code must be refused with an SrtParseError.
    std::optional<qint64> microseconds;
};

TEST(ParseTimeCode, ReadsTheLayoutOrFails) {
    // The signed row adds up as 3600 s + 120 s + 3 s + 4 ms = 3'723'004'000.
    const TimeCodeCase cases[] = {
        {"01:02:03,456", 3'723'456'000},
        {"00:00:01,5", 1'005'000},
        {"00:75:00,000", 4'500'000'000},
        {" 00:00:01,000", 1'000'000},
        {"00:00:01,000 ", 1'000'000},
        {"+1:+2:+3,+4", 3'723'004'000},
        {"00:00:01.000", std::nullopt},
        {"00:01,000", std::nullopt},
        {"a:00:01,000", std::nullopt},
        {"", std::nullopt},
        {",", std::nullopt},
    };
    for (const TimeCodeCase& c : cases) {
        // Asks whether a value is present, not whether it is nonzero.
        if (c.microseconds) {
            EXPECT_EQ(_parseTimeCode(QString::fromUtf8(c.code)).count(), *c.microseconds) << c.code;
        } else {
            EXPECT_THROW(_parseTimeCode(QString::fromUtf8(c.code)), SrtParseError) << c.code;
        }
    }
    try {
        _parseTimeCode(QStringLiteral("00:00:01.000"));
    } catch (const SrtParseError& error) {
        EXPECT_STREQ(error.what(), "time code without ','");
    }
}

TEST(SubtitleText, UsesTheDurationTextForm) {
    const Subtitle cue(1, microseconds(1'000'000), microseconds(4'000'000), QStringLiteral("Hello"));
    EXPECT_EQ(cue.toString(),
              QStringLiteral("Subtitle {index: 1, startTime: 0:00:01.000000, endTime: 0:00:04.000000, text: Hello}"));
    // Hours are not padded and may pass 24, and the sign stands once in front. The smallest qint64
    // has no positive counterpart, so a text made by negating the count first would overflow; it
    // is 2562047788 h and 54.775808 s below zero.
    const struct {
        qint64 micros;
        const char* text;
    } durations[] = {
        {65'400'000, "0:01:05.400000"},
        {0, "0:00:00.000000"},
        {-1, "-0:00:00.000001"},
        {-3'723'456'000, "-1:02:03.456000"},
        {100LL * 3'600'000'000 + 1, "100:00:00.000001"},
        {std::numeric_limits<qint64>::min(), "-2562047788:00:54.775808"},
    };
    for (const auto& d : durations) EXPECT_EQ(durationText(microseconds(d.micros)).toStdString(), d.text);
}

// The sign comes from the full count, not from the digits left over: -1 µs still shows as
// "-0:00:00".
TEST(SubtitleText, TheShortFormOfTheCueRowsDropsTheFraction) {
    const struct {
        qint64 micros;
        const char* text;
    } durations[] = {
        {65'400'000, "0:01:05"},
        {0, "0:00:00"},
        {999'999, "0:00:00"},  // dropped, not rounded
        {-1, "-0:00:00"},
        {-3'723'456'000, "-1:02:03"},
        {100LL * 3'600'000'000 + 1, "100:00:00"},
        {std::numeric_limits<qint64>::min(), "-2562047788:00:54"},
    };
    for (const auto& d : durations)
        EXPECT_EQ(shortDurationText(microseconds(d.micros)).toStdString(), d.text) << d.micros;
}

TEST(ParseSrt, ManyCuesKeepFileOrder) {
    std::string input;
    // Seconds go in unpadded, so cue 61 starts at "00:00:1,000", and most ends lie before their
    // starts, which the parser accepts. The three-byte characters around the number give the
    // piece-wise read below something to cut through.
    for (int i = 1; i <= 2000; ++i)
        input += std::to_string(i) + "\n00:00:" + std::to_string(i % 60) + ",000 --> 00:00:00,001\n第" +
                 std::to_string(i) + "句\n\n";
    const auto cues = parseSrt(input);
    // Stops here on a wrong count, because the loop at the end indexes 2000 cues.
    ASSERT_EQ(cues.size(), 2000u);
    // Declared before `file` so that it is destroyed after it: the file is closed by the time the
    // folder is removed.
    QTemporaryDir folder;
    QFile file(folder.filePath(QStringLiteral("many.srt")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(input.data(), qint64(input.size()));
    // Closing flushes what was written, so the second open sees the whole file and `size()` gives
    // the full budget.
    file.close();
    // Unbuffered keeps QFile from reading ahead into a buffer of its own, so the parser's reads go
    // to the file as they are.
    ASSERT_TRUE(file.open(QIODevice::ReadOnly | QIODevice::Unbuffered));
    // The input is roughly 90 kB, so pieces of 4096 bytes take over twenty reads and their ends
    // fall at varying places in the cues.
    EXPECT_TRUE(parseSrt(file, file.fileName(), file.size(), 4096) == cues);
    for (int i = 0; i < 2000; ++i) {
        EXPECT_EQ(cues[i].index, i + 1);
        EXPECT_EQ(cues[i].text, QStringLiteral("第%1句").arg(i + 1));
    }
}

// A device reads at most one byte past the budget; one that holds more is refused.
TEST(ParseSrtFromADevice, RefusesMoreThanTheBudgetAndReportsReadFailures) {
    // 24 bytes, with one cue.
    QByteArray bytes("1\n0:0:0,0 --> 0:0:1,0\nA\n");
    // With a budget of 23, pieces of 4 reach 20 bytes and leave a rest of 3, so the limit falls
    // inside a piece; 64 is more than the whole input.
    for (std::size_t piece : {1, 4, 64}) {
        QBuffer exact(&bytes);
        exact.open(QIODevice::ReadOnly);
        // A budget equal to the size is enough: the limit is inclusive.
        EXPECT_EQ(parseSrt(exact, QStringLiteral("exact"), bytes.size(), piece).size(), 1u);
        QBuffer over(&bytes);
        over.open(QIODevice::ReadOnly);
        // One byte too few must throw rather than return the cue cut short.
        EXPECT_THROW(parseSrt(over, QStringLiteral("over"), bytes.size() - 1, piece), SrtSourceTooLarge);
        EXPECT_LE(over.pos(), bytes.size());
    }
    // It is not opened at all, so reading fails whatever the path holds.
    QFile unopened(QStringLiteral("/nonexistent/a.srt"));
    try {
        parseSrt(unopened, QStringLiteral("a.srt"), 100);
        // Records the failure when nothing was thrown; the handler below would otherwise be
        // skipped and the test would pass.
        ADD_FAILURE() << "read an unopened file";
    } catch (const SrtParseError& error) {
        // Lines in messages count from 1, so 0 marks a failure that belongs to no line of the
        // text.
        EXPECT_EQ(error.line(), 0);
        // The message carries the name handed to parseSrt, "a.srt", not the path of the device;
        // what follows the colon is left open.
        EXPECT_EQ(std::string(error.what()).rfind("cannot read a.srt: ", 0), 0u) << error.what();
    }
}

}  // namespace
}  // namespace app
