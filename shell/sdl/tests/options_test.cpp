// The command line: what each argument list prints, where, and the exit code.
#include "shell/sdl/options.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace qo::sdl {
namespace {

std::string Contents(std::FILE* file) {
  std::fflush(file);
  std::rewind(file);
  std::string text;
  for (int c; (c = std::fgetc(file)) != EOF;) text += static_cast<char>(c);
  return text;
}

struct Case {
  const char* name;
  std::vector<const char*> arguments;  // after the program name
  std::optional<int> code;
  const char* out;  // the whole of standard output, or a line it starts with
  bool errHasUsage;
  int zoom = 0;  // what the options set
};

class OptionsTest : public testing::TestWithParam<Case> {};

TEST_P(OptionsTest, PrintsAndEnds) {
  const Case& c = GetParam();
  std::vector<const char*> argv = {"qo"};
  argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
  std::FILE* out = std::tmpfile();
  std::FILE* err = std::tmpfile();
  ASSERT_NE(out, nullptr);
  ASSERT_NE(err, nullptr);
  Options options;
  EXPECT_EQ(ReadOptions(static_cast<int>(argv.size()), argv.data(), &options, out, err), c.code);
  EXPECT_EQ(options.zoom, c.zoom);
  const std::string printed = Contents(out), complaint = Contents(err);
  EXPECT_EQ(printed.substr(0, std::string(c.out).size()), c.out);
  if (std::string(c.out).empty()) {
    EXPECT_EQ(printed, "");
  }
  if (c.errHasUsage) {
    EXPECT_EQ(complaint.rfind("qo: ", 0), 0u) << complaint;
    EXPECT_NE(complaint.find("\nusage: qo [--version] [--help] [--zoom N]\n"), std::string::npos)
        << complaint;
  } else {
    EXPECT_EQ(complaint, "");
  }
  std::fclose(out);
  std::fclose(err);
}

const std::string version = std::string("Qo ") + QO_VERSION + "\n";

INSTANTIATE_TEST_SUITE_P(
    CommandLines, OptionsTest,
    testing::Values(
        Case{"NoArguments", {}, std::nullopt, "", false},
        Case{"Version", {"--version"}, 0, version.c_str(), false},
        Case{"Help", {"--help"}, 0, "usage: qo [--version] [--help] [--zoom N]\n", false},
        // The first option that answers ends the reading.
        Case{"VersionThenHelp", {"--version", "--help"}, 0, version.c_str(), false},
        Case{"Unknown", {"--zap"}, 2, "", true}, Case{"Positional", {"Qo.ini"}, 2, "", true},
        Case{"Empty", {""}, 2, "", true}, Case{"ShortForm", {"-v"}, 2, "", true},
        Case{"LongerName", {"--versions"}, 2, "", true},
        // A flag takes no value.
        Case{"FlagWithValue", {"--version=2"}, 2, "", true},
        Case{"UnknownBeforeVersion", {"--zap", "--version"}, 2, "", true},
        // An option with a value takes it as the next argument or after '='.
        Case{"Zoom", {"--zoom", "3"}, std::nullopt, "", false, 3},
        Case{"ZoomEquals", {"--zoom=8"}, std::nullopt, "", false, 8},
        Case{"ZoomLastWins", {"--zoom", "2", "--zoom=5"}, std::nullopt, "", false, 5},
        Case{"ZoomMissing", {"--zoom"}, 2, "", true}, Case{"ZoomEmpty", {"--zoom="}, 2, "", true},
        Case{"ZoomTooLarge", {"--zoom", "9"}, 2, "", true},
        Case{"ZoomZero", {"--zoom", "0"}, 2, "", true},
        Case{"ZoomThenVersion", {"--zoom", "2", "--version"}, 0, version.c_str(), false, 2}),
    [](const testing::TestParamInfo<Case>& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace qo::sdl
