// Test helpers for the programs the evaluator's tests run: a private directory, whole files.
#pragma once
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace evltest {

namespace fs = std::filesystem;

inline std::string slurp(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// A directory of its own under TMPDIR, removed with everything in it.
struct TempDir {
  fs::path path;
  explicit TempDir(const char* prefix) {
    const char* tmp = std::getenv("TMPDIR");
    std::string tmpl = std::string(tmp && *tmp ? tmp : "/tmp") + "/" + prefix + "_XXXXXX";
    std::vector<char> t(tmpl.begin(), tmpl.end());
    t.push_back('\0');
    path = fs::canonical(::mkdtemp(t.data()));
  }
  ~TempDir() {
    std::error_code ec;
    fs::remove_all(path, ec);
  }
};

// A host's output lines, grouped by the case they follow ("> -- <n>" starts case n).
inline std::vector<std::vector<std::string>> blocks(const std::string& out, size_t count) {
  std::vector<std::vector<std::string>> b(count);
  std::istringstream in(out);
  long current = -1;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("> -- ", 0) == 0) {
      current = std::stol(line.substr(5));
      continue;
    }
    if (current >= 0 && static_cast<size_t>(current) < count) b[static_cast<size_t>(current)].push_back(line);
  }
  return b;
}

}  // namespace evltest
