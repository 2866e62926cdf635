// The development host started like a command, with ZEMHOME at a fixture tree: its start-up
// macro answers the first prompts read through the parsers, standard input the rest; the
// output (prompt answers, tools, messages, completion word) equals the golden files.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

const fs::path kFixtures = fs::path(MORVANE_SOURCE_DIR) / "tests/qex/qex/command";

std::string slurp(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The text with the run directory taken out of file names and trailing blanks dropped.
std::string normalised(const std::string& text, const std::string& dir) {
  std::istringstream in(text);
  std::string out;
  for (std::string line; std::getline(in, line);) {
    for (size_t at; (at = line.find(dir)) != std::string::npos;) line.erase(at, dir.size());
    line.erase(line.find_last_not_of(' ') + 1);
    out += line + "\n";
  }
  return out;
}

TEST(QexCommandHost, RunsLikeACommand) {
  struct Case {
    const char* script;
    int code;
  };
  for (const Case& c : {Case{"demo", 0}, Case{"nostart", 1}}) {
    SCOPED_TRACE(c.script);
    const char* tmp = std::getenv("TMPDIR");
    std::string tmpl = std::string(tmp && *tmp ? tmp : "/tmp") + "/qexcommand_XXXXXX";
    std::vector<char> t(tmpl.begin(), tmpl.end());
    t.push_back('\0');
    fs::path dir = fs::canonical(::mkdtemp(t.data()));
    fs::copy(kFixtures, dir, fs::copy_options::recursive);
    std::string cmd = "cd '" + dir.string() + "' && '" + std::string(MORVANE_BIN_DIR) + "/qexhost' " + c.script +
                      ".qxh < " + c.script + ".input > stdout.txt 2>&1";
    int status = std::system(cmd.c_str());
    EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, c.code);
    EXPECT_EQ(normalised(slurp(dir / "stdout.txt"), dir.string() + "/"),
              slurp(kFixtures / (std::string(c.script) + ".golden")));
    fs::remove_all(dir);
  }
}

}  // namespace
