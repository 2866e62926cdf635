// A program on the window layer run with the setting ZEM_INPUT_SCRIPT: when the script runs
// out it ends "FATAL" with "Input script exhausted"; the processes of one run share the script.
#include <gtest/gtest.h>

#include "child.h"

using testchild::Result;
using testchild::TempDir;

namespace {

// Each test writes an input script into a temporary directory, runs the probe there as a child
// process and checks its output and the status file it leaves. The runs of one test share the
// directory, so a script's saved position carries over from one process to the next.
const std::string kProbe = std::string(MORVANE_BIN_DIR) + "/w32probe";
// Compared with the whole status file, so the padding blanks and the newline count.
const std::string kFatal = "FATAL           \n";
const std::string kAok = "AOK             \n";

// The name selects both the .arg file, written empty here, and the .sts file read by status(). The
// map is a copy, so removing ZEM_DEBUG leaves the caller's settings alone.
Result run(const TempDir& dir, const std::string& name, std::map<std::string, std::optional<std::string>> env) {
  testchild::write_file(dir / (name + ".arg"), "");
  env["ZEM_DEBUG"] = std::nullopt;
  return testchild::run({kProbe, name}, dir.path, env);
}

std::string status(const TempDir& dir, const std::string& name) {
  // A missing file becomes a text that matches neither status, and the failure message shows it.
  return testchild::read_file(dir / (name + ".sts")).value_or("<missing>");
}

TEST(Win32Program, ScriptRunsOutAndTheCommandEndsFatal) {
  TempDir dir;
  testchild::write_file(dir / "one.script", "click left \"Probe\" #1 5 5\n");
  // The probe waits for two clicks but the script has one, so the second wait finds the script
  // used up.
  Result r = run(dir, "w", {{"ZEM_INPUT_SCRIPT", dir / "one.script"}, {"W32PROBE_CLICKS", "2"}});
  EXPECT_NE(r.out.find("CLICK"), std::string::npos) << r.out << r.err;
  EXPECT_NE(r.out.find("Input script exhausted"), std::string::npos) << r.out << r.err;
  EXPECT_NE(r.err.find("\"Probe\" ProbeClass"), std::string::npos) << "the window dump on standard error:\n" << r.err;
  EXPECT_EQ(status(dir, "w"), kFatal);
}

TEST(Win32Program, NoScriptAndNoDisplay) {
  TempDir dir;
  Result r = run(dir, "w", {{"ZEM_INPUT_SCRIPT", std::nullopt}});
  EXPECT_NE(r.out.find("No input script and no display"), std::string::npos) << r.out << r.err;
  EXPECT_EQ(r.out.find("CLICK"), std::string::npos);
  EXPECT_EQ(status(dir, "w"), kFatal);
}

TEST(Win32Program, ProcessesOfOneRunShareTheScript) {
  TempDir dir;
  std::string script = dir / "two.script";
  testchild::write_file(script, "click left \"Probe\" #1 5 5\n+500 click left \"Probe\" #1 5 5\n");
  std::map<std::string, std::optional<std::string>> env{{"ZEM_INPUT_SCRIPT", script}, {"W32PROBE_CLICKS", "1"}};
  for (const char* name : {"a", "b"}) {
    Result r = run(dir, name, env);
    // Equal first and last positions mean at most one "CLICK", but also hold when there is none,
    // so the next check is needed.
    EXPECT_EQ(r.out.find("CLICK"), r.out.rfind("CLICK")) << name << ": one click each\n" << r.out;
    EXPECT_NE(r.out.find("CLICK"), std::string::npos) << name << "\n" << r.out << r.err;
    EXPECT_EQ(status(dir, name), kAok) << name << "\n" << r.out << r.err;
  }
  EXPECT_TRUE(testchild::exists(script + ".pos")) << "the position is kept beside the script";
  // Both clicks were used by "a" and "b", so a third process has nothing left to read.
  Result last = run(dir, "c", env);
  EXPECT_NE(last.out.find("Input script exhausted"), std::string::npos) << last.out;
  EXPECT_EQ(status(dir, "c"), kFatal);
}

TEST(Win32Program, BadLineIsReportedWithItsNumber) {
  TempDir dir;
  testchild::write_file(dir / "bad.script", "click left \"Probe\" #1 5 5\nclik left \"Probe\" 1 1\n");
  Result r = run(dir, "w", {{"ZEM_INPUT_SCRIPT", dir / "bad.script"}});
  EXPECT_NE(r.out.find("bad.script line 2: unknown action \"clik\""), std::string::npos) << r.out << r.err;
  // By default one click ends the probe normally, so FATAL shows that the bad second line is found
  // before the good first line can finish the run.
  EXPECT_EQ(status(dir, "w"), kFatal);
}

}  // namespace
