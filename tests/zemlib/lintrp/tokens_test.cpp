// The tokeniser on a file of replies (token dump against its golden file), and the TOVRAN
// prompt loops on the real parsers: transcripts against golden files, end of input ends the
// command "ERROR" and never spins.
#include <gtest/gtest.h>

#include <string>

#include "childrun.h"

namespace {

const std::string kData = MORVANE_SOURCE_DIR "/tests/zemlib/lintrp/data/";
const std::string kBin = MORVANE_BIN_DIR "/";

TEST(LintrpTokens, TokenDumpMatchesGolden) {
  childrun::Result r = childrun::run({kBin + "tokdump"}, kData + "replies.txt");
  ASSERT_FALSE(r.spun());
  EXPECT_EQ(r.code(), 0);
  EXPECT_EQ(r.out, childrun::slurp(kData + "tokens.golden"));
}

struct LoopCase {
  const char* name;
  const char* mode;
  const char* input;   // standard input
  const char* file;    // command file, or ""
  const char* golden;
  int exit_code;
};

void PrintTo(const LoopCase& c, std::ostream* os) { *os << c.name; }

class LintrpPromptLoops : public ::testing::TestWithParam<LoopCase> {};

TEST_P(LintrpPromptLoops, TranscriptMatchesGolden) {
  const LoopCase& c = GetParam();
  std::vector<std::string> argv{kBin + "tovloops", c.mode};
  if (*c.file) argv.push_back(kData + c.file);
  childrun::Result r = childrun::run(argv, *c.input ? kData + c.input : std::string("/dev/null"));
  ASSERT_FALSE(r.spun()) << "the prompt loop never ended:\n" << r.out.substr(0, 2000);
  EXPECT_EQ(r.code(), c.exit_code) << r.out;
  EXPECT_EQ(r.out, childrun::slurp(kData + c.golden));
}

INSTANTIATE_TEST_SUITE_P(
    Scripts, LintrpPromptLoops,
    ::testing::Values(LoopCase{"rectangular", "1", "tov-mode1.in", "", "tov-mode1.golden", 0},
                      LoopCase{"square", "2", "tov-mode2.in", "", "tov-mode2.golden", 0},
                      LoopCase{"input_ends", "1", "tov-eof.in", "", "tov-eof.golden", 1},
                      LoopCase{"no_input", "2", "", "", "tov-empty.golden", 1},
                      LoopCase{"command_file_ends", "2", "", "tov-cmdfile.txt", "tov-cmdfile.golden", 1}),
    [](const ::testing::TestParamInfo<LoopCase>& i) { return std::string(i.param.name); });

}  // namespace
