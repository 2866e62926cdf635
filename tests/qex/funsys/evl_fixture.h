// Test fixture for the function evaluator: fresh interpreter stores, the name tables, the
// evaluator plugged in with only its own bodies, stand-in bodies for LOG and LOG10, and the
// case table shared with the development host's run and the fuzz corpus.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "mobase/mes.h"
#include "mobase/text.h"
#include "qex/core.h"
#include "qex/evl.h"
#include "qex/names.h"
#include "qex/quote.h"
#include "qex/stkpool.h"
#include "qex/strpool.h"
#include "qex/symtab.h"

namespace evltest {

// One row of cases.tsv.
struct Case {
  std::string line, expanded;  // expanded "-" when the line fails
  int32_t status = 0;
  std::string message, usage;  // the first message line and the first usage line, or empty
};

inline std::vector<Case> cases() {
  std::ifstream in(std::string(MORVANE_SOURCE_DIR) + "/tests/qex/funsys/cases.tsv");
  std::vector<Case> out;
  for (std::string row; std::getline(in, row);) {
    if (row.empty() || row[0] == '#') continue;
    std::vector<std::string> f;
    std::stringstream s(row);
    for (std::string x; std::getline(s, x, '\t');) f.push_back(x);
    f.resize(5);
    out.push_back(Case{f[0], f[1], std::stoi(f[2]), f[3], f[4]});
  }
  return out;
}

// A stand-in body: its result is the function's own name.
inline void name_body(const int32_t& code, qex::ArgVector&, char* result, int32_t& length, int32_t& status) {
  Ftext<kFunWidth> name;
  FUNNAM(code, name);
  std::string n = name.str();
  std::memcpy(result, n.data(), n.size());
  length = static_cast<int32_t>(n.size());
  status = 0;
}

inline void reset_bodies() {
  for (int32_t code = 1; code <= 100; ++code) qex::set_function_body(code, nullptr);
  qex::evl_register();
  qex::set_function_body(94, name_body);
  qex::set_function_body(95, name_body);
}

class EvlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    qex::Core& c = qex::core();
    c.line = qex::LineBlock{};
    c.hooks = qex::default_hooks();
    qex::strini();
    qex::SYMINI();
    qex::STKINI();
    FUNBD();
    MESIAM(Fstr("EVLTEST"));
    ceucset(0);
    reset_bodies();
    int32_t one = 1, zero = 0;
    qex::QEXENV(one, Fstr(""), zero, Fstr(""), zero);
  }
  void TearDown() override {
    ceucset(0);
    reset_bodies();
    qex::STKQIT();
    qex::strfre();
    qex::SYMFRE();
  }
};

// Runs f with standard output captured; the text written.
template <typename F>
std::string captured(F f) {
  testing::internal::CaptureStdout();
  f();
  return testing::internal::GetCapturedStdout();
}

// A line as the line engine hands it over (its quoted strings hidden), expanded, and its
// quoted strings put back. The status and the messages out.
struct Expanded {
  std::string line;
  int32_t status = 0;
  std::string shown;
};

inline Expanded expand(const std::string& text, int32_t capacity = 1024) {
  std::vector<char> buf(static_cast<size_t>(capacity), ' ');
  Fstr line(buf.data(), capacity);
  line.set(text);
  int32_t length = std::min(static_cast<int32_t>(text.size()), capacity), st = 0;
  Expanded e;
  e.shown = captured([&] {
    qex::QEXCRV(line, length, 1, st);
    qex::EVLLIN(e.status, line, length);
    if (e.status == 0) qex::QEXRRV(line, length, 1, st);
  });
  e.line.assign(buf.data(), static_cast<size_t>(length));
  return e;
}

}  // namespace evltest
