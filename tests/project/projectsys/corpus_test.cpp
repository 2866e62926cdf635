// Definition files through the development host: the fields read, the common's side and the
// datum block equal to the expected ones for a corpus of definitions.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "shell.h"

namespace {

using prjshell::slurp;

const std::string kCorpus = MORVANE_SOURCE_DIR "/tests/project/projectsys/corpus";

TEST(DefinitionCorpus, FieldsThroughTheHost) {
  // The datum parameter file of the corpus under a home of its own.
  char t[] = "/tmp/prjcorpus.XXXXXX";
  const std::string home = ::mkdtemp(t);
  std::filesystem::create_directories(home + "/etc");
  std::filesystem::copy_file(kCorpus + "/datums.par", home + "/etc/datums.par");
  int checked = 0;
  for (const auto& e : std::filesystem::directory_iterator(kCorpus)) {
    if (e.path().extension() != ".prj") continue;
    SCOPED_TRACE(e.path().filename().string());
    std::string out = prjshell::run(std::string(MORVANE_BIN_DIR) + "/prjhost -datums " + home + " < " + e.path().string()).out;
    // The fields and the common; the report is the report test's.
    out = out.substr(0, out.find("--- report"));
    EXPECT_EQ(out, slurp(e.path().parent_path() / (e.path().stem().string() + ".out")));
    ++checked;
  }
  EXPECT_EQ(checked, 12);
  std::filesystem::remove_all(home);
}

}  // namespace
