// The line engine through the development host: fixture macros run as a command reads them,
// and the lines it receives and the messages shown equal the golden files.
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

const fs::path kFixtures = fs::path(MORVANE_SOURCE_DIR) / "tests/qex/qex/engine";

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

TEST(QexEngineHost, RunsMatchTheGoldenFiles) {
  struct Case {
    const char* script;
    const char* input;
    int code;
  };
  const Case cases[] = {
      {"lines", "lines.input", 0},
      {"echo", "echo.input", 0},
      {"point", "", 0},
      {"points", "", 0},
      {"pointless", "", 0},
      {"usage", "", 1},
  };
  for (const Case& c : cases) {
    const char* tmp = std::getenv("TMPDIR");
    std::string tmpl = std::string(tmp && *tmp ? tmp : "/tmp") + "/qexengine_XXXXXX";
    std::vector<char> t(tmpl.begin(), tmpl.end());
    t.push_back('\0');
    fs::path dir = fs::canonical(::mkdtemp(t.data()));
    fs::copy(kFixtures, dir, fs::copy_options::recursive);
    std::string in = *c.input ? c.input : "/dev/null";
    // %HOME% is read from the environment.
    // No installation: neither ZEMHOME nor a tree beside the programs' directory (ZEMBIN).
    std::string cmd = "cd '" + dir.string() + "' && unset ZEMHOME && HOME=/home/tester ZEMBIN='" + dir.string() +
                      "/none/bin' '" + std::string(MORVANE_BIN_DIR) +
                      "/qexhost' " + c.script + ".qxh < " + in + " > stdout.txt 2>&1";
    int status = std::system(cmd.c_str());
    EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, c.code) << c.script;
    EXPECT_EQ(normalised(slurp(dir / "stdout.txt"), dir.string() + "/"),
              slurp(kFixtures / (std::string(c.script) + ".golden")))
        << c.script;
    fs::remove_all(dir);
  }
}

}  // namespace
