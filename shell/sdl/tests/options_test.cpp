// The command line: what each argument list prints, where, and the exit code.
#include "shell/sdl/options.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace qo::sdl {
namespace {

// Takes a stream that was just written and gives back all of it as bytes. The flush and the rewind
// come before the first read because C allows no switch from writing to reading on one stream
// without them.
std::string Contents(std::FILE* file) {
  std::fflush(file);
  std::rewind(file);
  std::string text;
  // An int holds EOF apart from the byte 0xFF; in a char the two could be confused and the text
  // cut short.
  for (int c; (c = std::fgetc(file)) != EOF;) text += static_cast<char>(c);
  return text;
}

struct Case {
  // Also becomes the test's name through the lambda at the end, so it has to be unique and made of
  // letters and digits.
  const char* name;
  std::vector<const char*> arguments;  // after the program name
  // nullopt when the reading ends with nothing to answer or refuse, 0 after --version or --help, 2
  // for a refused argument.
  std::optional<int> code;
  const char* out;         // the whole of standard output, or a line it starts with
  const char* complaint;   // the first line on standard error, the usage after it; "" for none
  // 0 lies outside the valid 1 to 8, so it stands for a zoom never set. A refused zoom leaves it
  // at 0, while one read before --version stays: "--zoom 2 --version" expects 2.
  int zoom = 0;            // what the options set
  const char* board = "";  // the board chosen, as its name; "" for none
};

class OptionsTest : public testing::TestWithParam<Case> {};

TEST_P(OptionsTest, PrintsAndEnds) {
  const Case& c = GetParam();
  // Unlike main's argv, this list has no null pointer at its end: the count alone bounds it.
  std::vector<const char*> argv = {"qo"};
  argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
  std::FILE* out = std::tmpfile();
  std::FILE* err = std::tmpfile();
  ASSERT_NE(out, nullptr);
  ASSERT_NE(err, nullptr);
  Options options;
  EXPECT_EQ(ReadOptions(static_cast<int>(argv.size()), argv.data(), &options, out, err), c.code);
  EXPECT_EQ(options.zoom, c.zoom);
  // The name is rebuilt from the level's cell count and the seed, so it shows what was understood
  // and not what was typed: 13-007 comes back as 13-7.
  EXPECT_EQ(options.board
                ? FormatBoardName(levelCellCount[options.board->level], options.board->seed)
                : "",
            c.board);
  const std::string printed = Contents(out), complaint = Contents(err);
  EXPECT_EQ(printed.substr(0, std::string(c.out).size()), c.out);
  // An empty expectation is a prefix of any text, so the check above would pass whatever was
  // printed.
  if (std::string(c.out).empty()) {
    EXPECT_EQ(printed, "");
  }
  if (std::string(c.complaint).starts_with("qo: no board")) {
    EXPECT_EQ(complaint, std::string(c.complaint) + "\n") << "one line, no usage";
  } else if (*c.complaint != '\0') {
    // The first line is compared with its newline. With no newline at all, npos + 1 wraps to 0,
    // the left side is empty and the check fails.
    EXPECT_EQ(complaint.substr(0, complaint.find('\n') + 1), std::string(c.complaint) + "\n");
    // The leading newline makes the usage start a line of its own, after the complaint.
    EXPECT_NE(complaint.find("\nusage: qo [--version] [--help] [--zoom N] [--board NAME]\n"),
              std::string::npos)
        << complaint;
  } else {
    EXPECT_EQ(complaint, "");
  }
  std::fclose(out);
  std::fclose(err);
}

// The cases keep bare pointers into these strings, so they have to live as long as the tests run.
const std::string version = std::string("Qo ") + QO_VERSION + "\n";
// A 100 KB argument is quoted by its first 64 characters.
const std::string huge = "--" + std::string(100 * 1024, 'x');
// The two dashes count towards the 64, which leaves 62 of the x's; the ellipsis comes on top.
const std::string hugeQuoted = "qo: unknown option: --" + std::string(62, 'x') + "\u2026";
const std::string nines(100, '9');
// No dashes here, so 64 of the 100 nines remain. The number is far beyond any integer type and
// still has to be refused as out of range.
const std::string ninesQuoted = "qo: no zoom from 1 to 8: " + std::string(64, '9') + "\u2026";

// Each case runs as a test of its own, such as CommandLines/OptionsTest.PrintsAndEnds/ZoomZero. A
// case that leaves out its last fields expects no zoom and no board to be set, which the refused
// ones rely on.
INSTANTIATE_TEST_SUITE_P(
    CommandLines, OptionsTest,
    testing::Values(
        Case{"NoArguments", {}, std::nullopt, "", ""},
        Case{"Version", {"--version"}, 0, version.c_str(), ""},
        Case{"Help",
             {"--help"},
             0,
             "usage: qo [--version] [--help] [--zoom N] [--board NAME]\n",
             ""},
        // The first option that answers ends the reading.
        Case{"VersionThenHelp", {"--version", "--help"}, 0, version.c_str(), ""},
        Case{"Unknown", {"--zap"}, 2, "", "qo: unknown option: --zap"},
        Case{"Positional", {"Qo.ini"}, 2, "", "qo: unknown option: Qo.ini"},
        Case{"Empty", {""}, 2, "", "qo: unknown option: "},
        Case{"ShortForm", {"-v"}, 2, "", "qo: unknown option: -v"},
        Case{"LongerName", {"--versions"}, 2, "", "qo: unknown option: --versions"},
        // A flag takes no value.
        Case{"FlagWithValue", {"--version=2"}, 2, "", "qo: unknown option: --version=2"},
        Case{"UnknownBeforeVersion", {"--zap", "--version"}, 2, "", "qo: unknown option: --zap"},
        // An option with a value takes it as the next argument or after '='.
        Case{"Zoom", {"--zoom", "3"}, std::nullopt, "", "", 3},
        Case{"ZoomEquals", {"--zoom=8"}, std::nullopt, "", "", 8},
        Case{"ZoomLastWins", {"--zoom", "2", "--zoom=5"}, std::nullopt, "", "", 5},
        Case{"ZoomMissing", {"--zoom"}, 2, "", "qo: missing value of: --zoom"},
        Case{"ZoomEmpty", {"--zoom="}, 2, "", "qo: no zoom from 1 to 8: "},
        Case{"ZoomTooLarge", {"--zoom", "9"}, 2, "", "qo: no zoom from 1 to 8: 9"},
        Case{"ZoomZero", {"--zoom", "0"}, 2, "", "qo: no zoom from 1 to 8: 0"},
        Case{"ZoomThenVersion", {"--zoom", "2", "--version"}, 0, version.c_str(), "", 2},
        Case{"HugeArgument", {huge.c_str()}, 2, "", hugeQuoted.c_str()},
        Case{"LongZoomValue", {"--zoom", nines.c_str()}, 2, "", ninesQuoted.c_str()},
        // A board: the tile count of a level, a dash, a seed of 0 to 999.
        Case{"Board", {"--board", "45-317"}, std::nullopt, "", "", 0, "45-317"},
        Case{"BoardEquals", {"--board=13-0"}, std::nullopt, "", "", 0, "13-0"},
        Case{"BoardLargest", {"--board", "69-999"}, std::nullopt, "", "", 0, "69-999"},
        Case{"BoardLeadingZeros", {"--board", "13-007"}, std::nullopt, "", "", 0, "13-7"},
        Case{"BoardMissing", {"--board"}, 2, "", "qo: missing value of: --board"},
        Case{"BoardSeedTooLarge",
             {"--board", "45-1000"},
             2,
             "",
             "qo: no board of that name (13-0 to 69-999): 45-1000"},
        Case{"BoardNoLevel",
             {"--board", "44-317"},
             2,
             "",
             "qo: no board of that name (13-0 to 69-999): 44-317"},
        Case{"BoardNoDash",
             {"--board", "45317"},
             2,
             "",
             "qo: no board of that name (13-0 to 69-999): 45317"},
        Case{"BoardNoSeed",
             {"--board", "45-"},
             2,
             "",
             "qo: no board of that name (13-0 to 69-999): 45-"},
        Case{"BoardSign",
             {"--board", "45--3"},
             2,
             "",
             "qo: no board of that name (13-0 to 69-999): 45--3"},
        Case{"BoardSpace",
             {"--board", "45- 3"},
             2,
             "",
             "qo: no board of that name (13-0 to 69-999): 45- 3"},
        Case{"BoardTrailing",
             {"--board", "45-3x"},
             2,
             "",
             "qo: no board of that name (13-0 to 69-999): 45-3x"},
        Case{"BoardEmpty", {"--board="}, 2, "", "qo: no board of that name (13-0 to 69-999): "}),
    [](const testing::TestParamInfo<Case>& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace qo::sdl
