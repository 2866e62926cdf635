// Test fixture for the line engine: fresh stores, sources and engine state in a private
// directory, the name tables loaded, the stand-in handlers installed, and terminal input
// that always ends (no line is ever read from the test's standard input).
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fake_handlers.h"
#include "mobase/mes.h"
#include "qex/core.h"
#include "qex/dirsys.h"
#include "qex/engine.h"
#include "qex/kfile.h"
#include "qex/names.h"
#include "raw_fixture.h"

namespace qextest {

class EngineTest : public RawTest {
 protected:
  void SetUp() override {
    RawTest::SetUp();
    DIRBD();
    FUNBD();
    qex::engine_reset();
    qex::QEXDBG(-100);
    MESIAM(Fstr("ENGTEST"));
    MESSET(0);
    // Terminal reads give "QUIT" at once.
    qex::core().line.no_terminal = 1;
    fake::install();
  }
  void TearDown() override {
    MESSET(0);
    qex::engine_reset();
    RawTest::TearDown();
  }
  // Writes a macro and makes it the current source; status of SRCFIL.
  int32_t run(const std::string& name, const std::string& text) {
    write(name + ".qex", text);
    int32_t st = 0;
    qex::SRCFIL(Fstr(name), Fstr(""), st);
    return st;
  }
  // The next line the program receives (requests are not served here).
  static std::string next() {
    char buf[qex::kLineMax];
    Fstr line(buf);
    int32_t status = 0;
    qex::QEXRDX(line, status);
    return status == 0 ? std::string(line.trim()) : "<request " + std::to_string(status) + ">";
  }
  // The lines received until the terminal's "QUIT" (not included), at most `max`.
  static std::vector<std::string> received(int max = 50) {
    std::vector<std::string> out;
    for (int i = 0; i < max; ++i) {
      std::string l = next();
      if (l == "QUIT" && qex::core().src.filtyp == qex::kSrcTerminal) break;
      out.push_back(l);
    }
    return out;
  }
};

// Runs f with standard output captured; the text written.
template <typename F>
std::string captured(F f) {
  testing::internal::CaptureStdout();
  f();
  return testing::internal::GetCapturedStdout();
}

}  // namespace qextest
