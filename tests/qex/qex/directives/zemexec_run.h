// The directive tests' run of a macro through zemexec: `zemexec m.qex` in a temporary
// directory, its standard output as lines with the directory written DIR.
#pragma once
#include <sstream>
#include <string>
#include <vector>

#include "harness.h"

namespace qexrun {

using tovtest::TempDir;
using Lines = std::vector<std::string>;

struct Outcome {
  int code = -1;
  Lines out;  // standard output, the temporary directory written DIR, without the final "QUIT"
  std::string err;
};

inline Lines lines_of(const std::string& text, const std::string& dir) {
  Lines lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    for (size_t at = line.find(dir); at != std::string::npos; at = line.find(dir)) line.replace(at, dir.size(), "DIR");
    lines.push_back(line);
  }
  if (!lines.empty() && lines.back() == "QUIT") lines.pop_back();
  return lines;
}

// One row of a macro table: the macro, the lines of standard output, the exit value, the
// macro's arguments.
struct Case {
  const char* name;
  std::string macro;
  Lines out;
  int code = 0;
  std::vector<std::string> args = {};
};

// zemexec on the macro (with the arguments after its name), or, with no macro, on the typed
// lines of its standard input.
inline Outcome zemexec(const TempDir& dir, const std::string& macro, const std::vector<std::string>& args = {},
            const std::string& typed = "") {
  std::vector<std::string> argv{tovtest::kBin + "/zemexec"};
  if (!macro.empty()) {
    tovtest::spit(dir / "m.qex", macro);
    argv.push_back("m.qex");
  }
  argv.insert(argv.end(), args.begin(), args.end());
  std::string input;
  if (!typed.empty()) {
    input = dir / "typed";
    tovtest::spit(input, typed);
  }
  tovtest::Result r = tovtest::run(argv, dir.path, input, {"ZEMBIN=" + tovtest::kBin, "ZEMHOME=" + (dir / "home")});
  return {r.code(), lines_of(r.out, dir.path), r.err};
}

}  // namespace qexrun
