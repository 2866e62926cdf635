// The error mode set from ZEM_DEBUG at start-up.
#include <gtest/gtest.h>

#include <cstdlib>

#include "../../platform/os/traced.h"
#include "cpfile/cpfile.h"
#include "os/errormode.h"

namespace {

// Each ZEM_DEBUG value is checked twice: for the error mode that CPINI leaves, and for a
// breakpoint when CPINI runs traced. Only the exact text "ON" gives mode 0 and the breakpoint.
struct Case {
  const char* value;  // null: unset
  uint32_t mode;
  bool breakpoint;
};

const Case kCases[] = {{nullptr, 0x8003, false}, {"", 0x8003, false},  {"on", 0x8003, false},
                       {"ON ", 0x8003, false},   {" ON", 0x8003, false}, {"OFF", 0x8003, false},
                       {"ON", 0, true}};

void set_debug(const char* value) {
  if (value) ::setenv("ZEM_DEBUG", value, 1);
  else ::unsetenv("ZEM_DEBUG");
}

TEST(CpfileCpini, ModeFromZemDebug) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.value ? c.value : "(unset)");
    set_debug(c.value);
    // Differs from both expected modes, so a CPINI that set nothing would fail.
    SetErrorMode(0x1234);
    CPINI();  // no tracer: even "ON" goes on
    EXPECT_EQ(GetErrorMode(), c.mode);
  }
  ::unsetenv("ZEM_DEBUG");
}

TEST(CpfileCpini, BreakpointOnlyForExactlyOn) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.value ? c.value : "(unset)");
    auto out = testtrace::run_traced([&] {
      set_debug(c.value);
      CPINI();
    });
    // Skipping leaves the whole test, so the remaining values are not tried.
    if (out == testtrace::Outcome::NoTracing) GTEST_SKIP() << "tracing not permitted here";
    EXPECT_EQ(out, c.breakpoint ? testtrace::Outcome::Breakpoint : testtrace::Outcome::Finished);
  }
}

}  // namespace
