// The raw input through the development host: macros found along a search path of a fixture
// tree, encoded macros, watch files played back, terminal input with the command history, and
// macros rewritten on disk or too large for the cache; each run compared with a golden file.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

const fs::path kFixtures = fs::path(MORVANE_SOURCE_DIR) / "tests/qex/qex/raw";

std::string slurp(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// A private copy of the fixture tree; the host runs inside it.
class RunDir {
 public:
  RunDir() {
    const char* tmp = std::getenv("TMPDIR");
    std::string tmpl = std::string(tmp && *tmp ? tmp : "/tmp") + "/qexrawhost_XXXXXX";
    std::vector<char> t(tmpl.begin(), tmpl.end());
    t.push_back('\0');
    dir_ = ::mkdtemp(t.data());
    fs::copy(kFixtures, dir_, fs::copy_options::recursive);
  }
  ~RunDir() { fs::remove_all(dir_); }
  // Runs a script with standard input from a file (none: empty input); the exit code and output.
  std::pair<int, std::string> run(const std::string& script, const std::string& input) const {
    std::string in = input.empty() ? "/dev/null" : input;
    // No installation: neither ZEMHOME nor a tree beside the programs' directory (ZEMBIN).
    std::string cmd = "cd '" + dir_.string() + "' && unset ZEMHOME && ZEMBIN='" + dir_.string() + "/none/bin' '" +
                      std::string(MORVANE_BIN_DIR) + "/qexhost' " + script +
                      " < " + in + " > stdout.txt 2> stderr.txt";
    int status = std::system(cmd.c_str());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, slurp(dir_ / "stdout.txt")};
  }
  const fs::path& path() const { return dir_; }

 private:
  fs::path dir_;
};

TEST(QexRawHost, RunsMatchTheGoldenFiles) {
  struct Case {
    const char* script;
    const char* input;
    const char* golden;
  };
  const Case cases[] = {
      {"demo.qxh", "", "demo.golden"},
      {"watch.qxh", "watch.input", "watch.golden"},
      {"terminal.qxh", "terminal.input", "terminal.golden"},
      {"reread.qxh", "", "reread.golden"},
  };
  for (const Case& c : cases) {
    RunDir d;
    auto [code, out] = d.run(c.script, c.input);
    EXPECT_EQ(code, 0) << c.script;
    EXPECT_EQ(out, slurp(kFixtures / c.golden)) << c.script;
  }
}

// The line with the numbers of its reserved symbols ("$$$" and five digits) blotted out.
std::string without_numbers(std::string line) {
  for (size_t at = 0; (at = line.find("$$$", at)) != std::string::npos; at += 3)
    for (size_t i = at + 3; i < at + 8 && i < line.size() && std::isdigit(static_cast<unsigned char>(line[i])); ++i)
      line[i] = 'n';
  return line;
}

// The three readings of the demonstration macro (plain file, encoded file through the cache,
// encoded file read plainly) deliver the same pieces; only the symbols' numbers differ.
TEST(QexRawHost, EncodedMacroDeliversTheSamePieces) {
  RunDir d;
  auto [code, out] = d.run("demo.qxh", "");
  ASSERT_EQ(code, 0);
  std::vector<std::string> sections;
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("run demo", 0) == 0) sections.emplace_back();
    if (line.rfind("[QEX File", 0) == 0 && !sections.empty())
      sections.back() += without_numbers(line) + "\n";
  }
  ASSERT_EQ(sections.size(), 3u);
  EXPECT_FALSE(sections[0].empty());
  EXPECT_EQ(sections[1], sections[0]);
  EXPECT_EQ(sections[2], sections[0]);
  EXPECT_NE(out.find("run demo status 0: enc/demo.eqf (cached)"), std::string::npos);
  EXPECT_EQ(slurp(d.path() / "enc/demo.eqf").find("hello"), std::string::npos);
}

// The text of a piece line, with its quoted strings put back.
std::string piece_text(const std::string& line) {
  std::string text = line.substr(line.find("] ") + 2);
  size_t arrow = text.find(" => ");
  return arrow == std::string::npos ? text : text.substr(arrow + 4);
}

// Terminal input recorded into a watch file plays back as the same commands.
TEST(QexRawHost, RecordedTerminalInputPlaysBack) {
  RunDir d;
  auto [code, out] = d.run("watch.qxh", "watch.input");
  ASSERT_EQ(code, 0);
  std::vector<std::string> typed, played;
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("[Terminal", 0) == 0) typed.push_back(piece_text(line));
    if (line.rfind("[Watch File", 0) == 0 && !typed.empty()) played.push_back(piece_text(line));
  }
  ASSERT_EQ(typed.size(), 7u);
  ASSERT_EQ(typed.size(), played.size());
  // An empty line is recorded as "|><|" and plays back as one blank.
  for (size_t i = 0; i < typed.size(); ++i) EXPECT_EQ(played[i], typed[i].empty() ? " " : typed[i]) << i;
}

}  // namespace
