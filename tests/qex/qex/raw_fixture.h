// Test fixture for the raw input: fresh interpreter stores and sources in a private directory
// that is the current directory for the test's duration.
#pragma once
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "qex/core.h"
#include "qex/quote.h"
#include "qex/srcsys.h"
#include "qex/stkpool.h"
#include "qex/strpool.h"
#include "qex/symtab.h"
#include "qex/thrsys.h"

namespace qextest {

namespace fs = std::filesystem;

class RawTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* tmp = std::getenv("TMPDIR");
    std::string tmpl = std::string(tmp && *tmp ? tmp : "/tmp") + "/qexraw_XXXXXX";
    std::vector<char> t(tmpl.begin(), tmpl.end());
    t.push_back('\0');
    dir_ = fs::canonical(::mkdtemp(t.data()));
    old_ = fs::current_path();
    fs::current_path(dir_);
    ::setenv("ZEMHOME", (dir_ / "home").c_str(), 1);
    qex::Core& c = qex::core();
    c.line = qex::LineBlock{};
    c.src = qex::SourceBlock{};
    c.cache = qex::CommandCache{};
    c.kf = qex::KFile{};
    c.hooks = qex::default_hooks();
    qex::strini();
    qex::SYMINI();
    qex::STKINI();
    int32_t one = 1, zero = 0;
    qex::QEXENV(one, Fstr(""), zero, Fstr(""), zero);
    qex::SRCINI();
  }
  void TearDown() override {
    qex::THRREM(2);
    qex::STKQIT();
    qex::strfre();
    qex::SYMFRE();
    fs::current_path(old_);
    fs::remove_all(dir_);
    ::unsetenv("ZEMHOME");
  }
  // Writes a file (directories made as needed), relative to the test directory.
  void write(const std::string& name, const std::string& text) const {
    fs::path p = dir_ / name;
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary | std::ios::trunc) << text;
  }
  void mkdir(const std::string& name) const { fs::create_directories(dir_ / name); }
  std::string full(const std::string& name) const { return (dir_ / name).lexically_normal().string(); }
  const fs::path& dir() const { return dir_; }

 private:
  fs::path dir_, old_;
};

// Death tests look for the fatal message on standard error: the messages go to standard output.
inline void to_stderr() { ::dup2(2, 1); }

// The current line as text.
inline std::string current() {
  const qex::LineBlock& l = qex::core().line;
  return std::string(l.line.c, static_cast<size_t>(l.length));
}

// The current line with its quoted strings put back.
inline std::string restored() {
  qex::LineBlock& l = qex::core().line;
  char buf[qex::kLineMax];
  Fstr f(buf);
  f.set(std::string_view(l.line.c, static_cast<size_t>(l.length)));
  int32_t length = l.length, st = 0;
  qex::QEXRRV(f, length, 0, st);
  return std::string(buf, static_cast<size_t>(length));
}

// The pieces SRCGET delivers (restored) until the current level ends or `max` pieces.
inline std::vector<std::string> pieces(int max = 1000) {
  std::vector<std::string> out;
  for (int i = 0; i < max; ++i) {
    int32_t status = 0;
    qex::SRCGET(status);
    if (status == -2) {
      out.push_back("<end>");
      qex::SRCRTN();
      break;
    }
    out.push_back(status == -1 ? "<refused>" : restored());
  }
  return out;
}

}  // namespace qextest
