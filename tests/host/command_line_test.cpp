// The host's command line: its own options, Qt's left alone, and the file named.
#include "command_line.h"

#include <gtest/gtest.h>

namespace {

using host::CommandLine;
using Action = CommandLine::Action;

struct Case {
    const char* name;
    QStringList arguments;
    Action action;
    // Empty when no file is named. It is compared only in cases whose action is run.
    std::optional<QString> file;
    QString unknown;
};

class ParseCommandLine : public ::testing::TestWithParam<Case> {};

TEST_P(ParseCommandLine, ActionFileAndTheOptionNotUnderstood) {
    const Case& c = GetParam();
    const CommandLine line = host::parseCommandLine(c.arguments);
    EXPECT_EQ(line.action, c.action);
    // With other actions the file is left unchecked: "a.MP4 --help" does name a file, but the case
    // only requires the help action.
    if (c.action == Action::run) {
        EXPECT_EQ(line.file, c.file);
    }
    // Compared in every case, so an option reported as unknown by mistake fails the help, version
    // and run cases too.
    EXPECT_EQ(line.unknown, c.unknown);
}

// The last argument makes each case's name part of its test's name, so names must be unique and
// hold only letters, digits or underscores. The cases with Qt's options check that they are
// skipped without being reported: "-platform" takes "offscreen" along as its value, which leaves
// "a.MP4" as the file, while "-reverse" takes none.
INSTANTIATE_TEST_SUITE_P(
    Lines, ParseCommandLine,
    ::testing::Values(
        Case{"nothing", {}, Action::run, std::nullopt, {}},
        Case{"aFile", {"lesson.MP4"}, Action::run, QStringLiteral("lesson.MP4"), {}},
        Case{"theFirstFileCounts", {"a.MP4", "b.srt"}, Action::run, QStringLiteral("a.MP4"), {}},
        Case{"help", {"--help"}, Action::help, std::nullopt, {}},
        Case{"shortHelp", {"-h"}, Action::help, std::nullopt, {}},
        Case{"helpAfterAFile", {"a.MP4", "--help"}, Action::help, std::nullopt, {}},
        Case{"version", {"--version"}, Action::version, std::nullopt, {}},
        Case{"unknownLong", {"--bogus"}, Action::usageError, std::nullopt, QStringLiteral("--bogus")},
        Case{"unknownShort", {"-x", "a.MP4"}, Action::usageError, std::nullopt, QStringLiteral("-x")},
        Case{"dashDashEndsOptions", {"--", "--help"}, Action::run, QStringLiteral("--help"), {}},
        Case{"aLoneDashIsAName", {"-"}, Action::run, QStringLiteral("-"), {}},
        Case{"qtsOptionWithItsValue", {"-platform", "offscreen", "a.MP4"}, Action::run, QStringLiteral("a.MP4"), {}},
        Case{"qtsOptionWithTwoDashes", {"--style=fusion", "a.MP4"}, Action::run, QStringLiteral("a.MP4"), {}},
        Case{"qtsFlag", {"-reverse", "a.MP4"}, Action::run, QStringLiteral("a.MP4"), {}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
