// Test helpers of the menu tests: a private directory with menu files, file dates, the
// interpreter started with its menu system, and captured messages.
#pragma once
#include <gtest/gtest.h>
#include <stdlib.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "mobase/lun.h"
#include "mobase/mem.h"
#include "qex/core.h"
#include "qex/entry.h"
#include "qex/menusy.h"
#include "mobase/mes.h"
#include "qex/smgsys.h"

namespace menutest {

namespace fs = std::filesystem;

// The key menu of the tests: its help, a key whose line the interpreter runs, one whose line
// goes to the program, one that returns, one that shows the menu again.
inline const char kKeyMenu[] =
    "4\n"
    "2\n"
    "Pick a key:\n"
    "  a = alpha, t = grid, q = leave\n"
    "a &TYPE alpha\n"
    "t TOVRAN ws/roads V # # # ws/g 10 ZERO\n"
    "q &RETURN\n"
    "m &MENU keys.menu &KEY\n";
inline const char kKeyHelp[] = "Pick a key:\n  a = alpha, t = grid, q = leave\n";

// A directory of its own under TMPDIR, removed with everything in it.
struct TempDir {
  fs::path path;
  explicit TempDir(const char* prefix = "menu") {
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
  // Writes a file (the text as it stands) and dates it an hour back, so that its date word
  // comes from its time stamps alone.
  std::string write(const std::string& name, const std::string& text) const {
    const fs::path p = path / name;
    std::ofstream(p, std::ios::binary) << text;
    date(p.string(), -3600);
    return p.string();
  }
  // Sets a file's modification time the given seconds from now.
  static void date(const std::string& file, long seconds) {
    struct timespec times[2];
    ::clock_gettime(CLOCK_REALTIME, &times[0]);
    times[0].tv_sec += seconds;
    times[1] = times[0];
    ::utimensat(AT_FDCWD, file.c_str(), times, 0);
  }
};

inline std::string slurp(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Runs f with standard output captured; returns what it wrote.
template <typename F>
std::string captured(F&& f) {
  std::fflush(stdout);
  testing::internal::CaptureStdout();
  f();
  std::fflush(stdout);
  return testing::internal::GetCapturedStdout();
}

inline bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The interpreter with its menu system, started afresh (and released at the end).
struct Interpreter {
  Interpreter() {
    qex::QEXRLS(0);
    qex::core().hooks = qex::default_hooks();
    qex::smg_register();
    qex::menu_register();
    MESIAM(Fstr("ZEM"));
    qex::QEXINI();
  }
  ~Interpreter() { qex::QEXRLS(0); }
};

}  // namespace menutest
