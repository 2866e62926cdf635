// Test fixture for the entry routines: the interpreter started through its own QEXINI with
// every routine in its base slot (as a command has them), in a private directory whose
// "home" is ZEMHOME; replies are fed to standard input, and the prompts the interpreter
// shows are recorded.
#pragma once
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "mobase/base.h"
#include "mobase/mes.h"
#include "mobase/slots.h"
#include "qex/aenter.h"
#include "qex/blocks.h"
#include "qex/core.h"
#include "qex/entry.h"
#include "qex/names.h"

namespace qextest {

namespace fs = std::filesystem;

// The prompts shown, as the terminal would show them (trailing blanks dropped).
inline std::vector<std::string>& shown_prompts() {
  static std::vector<std::string> shown;
  return shown;
}

// Stands in slot 56: shows the prompt through the interpreter and records it.
inline void record_prompt() {
  qex::QEXDPR();
  char buf[256];
  int32_t n = 0;
  PRMGET(Fstr(buf, sizeof buf), n);
  shown_prompts().emplace_back(buf, static_cast<size_t>(n));
}

class EntryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    static bool registered = false;
    if (!registered) {
      registered = true;
      int32_t st = 0;
      QEXCAL(st);
      CALL_SetCall(BASE_Call(56, slot_routine(&record_prompt)));
      DIRBD();
      FUNBD();
    }
    const char* tmp = std::getenv("TMPDIR");
    std::string tmpl = std::string(tmp && *tmp ? tmp : "/tmp") + "/qexentry_XXXXXX";
    std::vector<char> t(tmpl.begin(), tmpl.end());
    t.push_back('\0');
    dir_ = fs::canonical(::mkdtemp(t.data()));
    old_ = fs::current_path();
    fs::current_path(dir_);
    ::setenv("ZEMHOME", (dir_ / "home").c_str(), 1);
    qex::Core& c = qex::core();
    c.hooks = qex::default_hooks();
    c.line = qex::LineBlock{};
    c.src = qex::SourceBlock{};
    c.ent = qex::EntryBlock{};
    KFILBD();
    c.rpp = qex::ProjectionReport{};
    c.line.program.f().set("ENTRYTEST");
    MESIAM(Fstr("ENTRYTEST"));
    MESSET(0);
    qex::QEXINI();
    shown_prompts().clear();
    feed("");
  }
  void TearDown() override {
    qex::QEXRLS(1);
    MESSET(0);
    std::freopen("/dev/null", "r", stdin);
    fs::current_path(old_);
    fs::remove_all(dir_);
    ::unsetenv("ZEMHOME");
  }
  // Standard input holds the text (the replies) from now on.
  void feed(const std::string& text) {
    std::ofstream(dir_ / ".stdin", std::ios::binary | std::ios::trunc) << text;
    ASSERT_NE(std::freopen((dir_ / ".stdin").c_str(), "r", stdin), nullptr);
  }
  void write(const std::string& name, const std::string& text) const {
    fs::path p = dir_ / name;
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary | std::ios::trunc) << text;
  }
  std::string full(const std::string& name) const { return (dir_ / name).lexically_normal().string(); }

 private:
  fs::path dir_, old_;
};

// The next line the program receives through base slot 16, with the end flag.
struct Received {
  std::string line;
  int32_t end = 0;
};
inline Received next_line() {
  char buf[1024];
  Received r;
  qex::RDLINE(Fstr(buf, sizeof buf), r.end);
  r.line = Fstr(buf, sizeof buf).str();
  return r;
}

// Runs f with standard output captured; the text written.
template <typename F>
std::string captured(F f) {
  testing::internal::CaptureStdout();
  f();
  return testing::internal::GetCapturedStdout();
}

// Death tests look for the fatal message on standard error: the messages go to standard output.
inline void to_stderr() { ::dup2(2, 1); }

}  // namespace qextest
