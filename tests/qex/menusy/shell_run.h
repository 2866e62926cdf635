// The shell on a macro, for the menu tests that run it: `zemexec m.qex` in a directory, the
// keys (and lines) as standard input, $ZEMHOME in "home" and temporary files in "tmp"; menu
// files dated an hour back, so that their date words come from their time stamps alone.
#pragma once

#include <sys/stat.h>

#include <string>

#include "../mnmenu/menu_fixture.h"
#include "harness.h"

namespace menushell {

struct Shell {
  tovtest::Result r;
  std::string shown;  // standard output and error together
};

inline Shell zemexec(const tovtest::TempDir& dir, const std::string& macro, const std::string& keys) {
  tovtest::spit(dir / "m.qex", macro);
  tovtest::spit(dir / "keys.txt", keys);
  ::mkdir((dir / "home").c_str(), 0700);
  ::mkdir((dir / "tmp").c_str(), 0700);
  Shell s;
  s.r = tovtest::run({tovtest::kBin + "/zemexec", "m.qex"}, dir.path, dir / "keys.txt",
                     {"ZEMBIN=" + tovtest::kBin, "ZEMHOME=" + (dir / "home"), "TMPDIR=" + (dir / "tmp")});
  s.shown = s.r.out + s.r.err;
  return s;
}

inline bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

inline void menu_file(const tovtest::TempDir& dir, const std::string& name, const std::string& text) {
  tovtest::spit(dir / name, text);
  menutest::TempDir::date(dir / name, -3600);
}

}  // namespace menushell
