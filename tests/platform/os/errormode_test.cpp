// The process error mode and breakpoints.
#include <gtest/gtest.h>

#include "os/errormode.h"
#include "traced.h"

namespace {

TEST(OsErrorMode, SetReturnsThePreviousMode) {
  uint32_t first = SetErrorMode(0x8003);
  EXPECT_EQ(GetErrorMode(), 0x8003u);
  EXPECT_EQ(SetErrorMode(0), 0x8003u);
  EXPECT_EQ(GetErrorMode(), 0u);
  SetErrorMode(first);
}

// Without a tracer a breakpoint is passed over; under one it stops the process.
TEST(OsErrorMode, BreakpointOnlyUnderATracer) {
  EXPECT_FALSE(os_traced());
  DebugBreak();
  auto out = testtrace::run_traced([] {
    if (!os_traced()) ::_exit(4);
    DebugBreak();
  });
  if (out == testtrace::Outcome::NoTracing) GTEST_SKIP() << "tracing not permitted here";
  EXPECT_EQ(out, testtrace::Outcome::Breakpoint);
}

}  // namespace
