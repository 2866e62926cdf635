// User files: the status codes of [OPEN], [READ], [WRITE] and [CLOSE], whole physical lines,
// and the reopening of a unit at its record count after its channel was closed underneath.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "qex/core.h"
#include "qex/userfile.h"

namespace {

using namespace qex;

std::string temp_dir() {
  const char* t = std::getenv("TMPDIR");
  std::string tmpl = std::string(t && *t ? t : "/tmp") + "/qexuf.XXXXXX";
  std::vector<char> v(tmpl.begin(), tmpl.end());
  v.push_back('\0');
  return ::mkdtemp(v.data()) ? std::string(v.data()) : std::string();
}

void write_file(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string numbered(int n) {
  std::string t;
  for (int i = 1; i <= n; ++i) t += "record " + std::to_string(i) + "\n";
  return t;
}

struct Result {
  std::string text;
  int32_t status;
};

// The unit routines on a result field of `room` characters.
Result open_(const std::string& name, int32_t mode, int32_t room = 8) {
  std::string field(static_cast<size_t>(room), ' ');
  int32_t length = room, status = 99;
  QEXUOP(Fstr(name), mode, Fstr(field.data(), room), length, status);
  return {field.substr(0, static_cast<size_t>(std::max(length, 0))), status};
}
Result read_(const std::string& unit, int32_t room = 64) {
  std::string field(static_cast<size_t>(room), ' ');
  int32_t length = room, status = 99;
  QEXURD(Fstr(unit), Fstr(field.data(), room), length, status);
  return {field.substr(0, static_cast<size_t>(std::max(length, 0))), status};
}
Result write_(const std::string& unit, const std::string& record, int32_t room = 8) {
  std::string field(static_cast<size_t>(room), ' ');
  int32_t length = room, status = 99;
  QEXUWR(Fstr(unit), Fstr(record), Fstr(field.data(), room), length, status);
  return {field.substr(0, static_cast<size_t>(std::max(length, 0))), status};
}
Result close_(const std::string& unit, int32_t room = 8) {
  std::string field(static_cast<size_t>(room), ' ');
  int32_t length = room, status = 99;
  QEXUCL(Fstr(unit), Fstr(field.data(), room), length, status);
  return {field.substr(0, static_cast<size_t>(std::max(length, 0))), status};
}

class UserFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = temp_dir();
    ASSERT_FALSE(dir_.empty());
  }
  void TearDown() override {
    close_("-ALL");
    std::string cmd = "rm -rf '" + dir_ + "'";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
  }
  std::string path(const std::string& leaf) const { return dir_ + "/" + leaf; }
  std::string dir_;
};

TEST_F(UserFileTest, OpenStatusCodes) {
  write_file(path("ten"), numbered(10));
  write_file(path("other"), "x\n");
  struct Step {
    const char* file;  // under the test directory; "" for an empty name
    int32_t mode;
    int32_t room;
    const char* result;
    int32_t status;
  };
  // Run in order: each step sees the units the steps before it left open.
  const Step steps[] = {
      {"ten", 1, 8, "1", 0},
      {"ten", 1, 8, "2", 0},      // a second reader of the same file
      {"ten", 2, 8, "0", 103},    // writing a file that units read
      {"ten", 3, 8, "0", 103},    // appending to it too
      {"missing", 1, 8, "0", 101},
      {"out", 2, 8, "3", 0},      // a new file for writing
      {"out", 1, 8, "0", 102},    // reading a file that a unit writes
      {"ten", 4, 8, "        ", -2},  // a mode outside 0..3 leaves the field alone
      {"ten", -1, 8, "        ", -2},
      {"other", 3, 8, "4", 0},    // appending to an existing file
      {"new", 3, 8, "5", 0},      // appending creates a missing file
      {"nodir/x", 2, 8, "0", 103},
      {"nodir/x", 3, 8, "0", 103},
      {"missing", 1, 0, "", -1},  // no room for the failure text
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(std::string(s.file) + " mode " + std::to_string(s.mode));
    Result r = open_(path(s.file), s.mode, s.room);
    EXPECT_EQ(r.text, s.result);
    EXPECT_EQ(r.status, s.status);
  }
  EXPECT_EQ(core().uf.access[2], kUserWrite);
  EXPECT_EQ(core().uf.name[2].trim(), path("out"));
  EXPECT_EQ(core().uf.access[5], kUserClosed) << "no unit was taken by the failures";
}

TEST_F(UserFileTest, TwentyUnitsThenNoMore) {
  write_file(path("f"), "a\n");
  for (int u = 1; u <= kUserUnits; ++u) {
    Result r = open_(path("f"), 1);
    ASSERT_EQ(r.text, std::to_string(u));
    ASSERT_EQ(r.status, 0);
  }
  Result r = open_(path("f"), 1);
  EXPECT_EQ(r.text, "0");
  EXPECT_EQ(r.status, 100);
  // Two digits into a field of one: the unit stays open, the status says it did not fit.
  EXPECT_EQ(close_("12").text, "0");
  r = open_(path("f"), 1, 1);
  EXPECT_EQ(r.status, -1);
  EXPECT_EQ(core().uf.access[11], kUserRead);
}

TEST_F(UserFileTest, ReadStatusCodes) {
  std::string long_line(1500, 'L');
  write_file(path("r"), "first\r\n" + long_line + "\nthird\n" + std::string(10, 'e'));
  write_file(path("w"), "");
  ASSERT_EQ(open_(path("r"), 1).text, "1");
  ASSERT_EQ(open_(path("w"), 2).text, "2");
  struct Step {
    const char* unit;
    int32_t room;
    std::string text;
    int32_t status;
    int32_t records;  // of unit 1 afterwards
  };
  const Step steps[] = {
      {"x", 64, "", 1, 0},
      {"0", 64, "", 1, 0},
      {"21", 64, "", 1, 0},
      {"2", 64, "", 100, 0},       // a unit open for writing
      {"3", 64, "", 100, 0},       // a unit not open
      {"1", 64, "first", 0, 1},    // the carriage return is not part of the record
      {"1", 100, std::string(100, 'L'), 104, 2},  // the field holds the start of a long line
      {"1", 64, "third", 0, 3},    // ... whose rest was consumed with it
      {"1", 10, std::string(10, 'e'), 104, 4},    // as long as the field; no final newline
      {"1", 64, "", 102, 4},       // end of file: the count stays
      {"1", 64, "", 102, 4},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(std::string("unit ") + s.unit + " room " + std::to_string(s.room));
    Result r = read_(s.unit, s.room);
    EXPECT_EQ(r.text, s.text);
    EXPECT_EQ(r.status, s.status);
    EXPECT_EQ(core().uf.records[0], s.records);
  }
}

TEST_F(UserFileTest, WriteAndCloseResults) {
  write_file(path("in"), "a\n");
  ASSERT_EQ(open_(path("in"), 1).text, "1");
  ASSERT_EQ(open_(path("out"), 2).text, "2");
  const std::string huge(3000, 'h');
  struct Step {
    char op;  // w write, c close
    const char* unit;
    std::string record;
    int32_t room;
    const char* result;
    int32_t status;
  };
  const Step steps[] = {
      {'w', "1", "x", 8, "100", 0},  // a unit open for reading
      {'w', "9", "x", 8, "100", 0},  // a unit not open
      {'w', "1", "x", 2, "10", -1},  // a failure text that does not fit
      {'w', "abc", "x", 8, "", 1},
      {'w', "2", "one", 8, "0", 0},
      {'w', "2", huge, 8, "0", 0},   // written whole
      {'w', "2", "three", 0, "", -1},
      {'c', "0", "", 8, "101", 0},
      {'c', "21", "", 8, "101", 0},
      {'c', "7", "", 8, "102", 0},
      {'c', "seven", "", 8, "", 1},
      {'c', "2", "", 8, "0", 0},
      {'c', "2", "", 8, "102", 0},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(std::string(1, s.op) + " " + s.unit);
    Result r = s.op == 'w' ? write_(s.unit, s.record, s.room) : close_(s.unit, s.room);
    EXPECT_EQ(r.text, s.result);
    EXPECT_EQ(r.status, s.status);
  }
  EXPECT_EQ(read_file(path("out")), "one\n" + huge + "\nthree\n");
  EXPECT_EQ(core().uf.name[1].trim(), "") << "a closed unit has a blank name";
}

TEST_F(UserFileTest, CloseAllInAnyCase) {
  write_file(path("f"), "a\n");
  for (const char* all : {"-al", "-A", "-ALL", "-all"}) {
    SCOPED_TRACE(all);
    for (int i = 0; i < 3; ++i) ASSERT_EQ(open_(path("f"), 1).status, 0);
    Result r = close_(all);
    EXPECT_EQ(r.text, "0");
    EXPECT_EQ(r.status, 0);
    for (int u = 0; u < kUserUnits; ++u) EXPECT_EQ(core().uf.access[static_cast<size_t>(u)], kUserClosed);
  }
  // Not an abbreviation of -ALL: an unknown unit text.
  EXPECT_EQ(close_("-ALLX").status, 1);
}

// The channels close underneath the units (as before a hand-over); the next use reopens them
// where they were.
TEST_F(UserFileTest, ReopenAtRecordCount) {
  write_file(path("ten"), numbered(10));
  write_file(path("log"), "old\n");
  struct Case {
    const char* name;
    int32_t read_before;
    int32_t lines_after;  // the file is cut to this many lines while the channel is closed
    int32_t status;
    const char* text;
  };
  const Case cases[] = {
      {"none read", 0, 10, 0, "record 1"},
      {"five read", 5, 10, 0, "record 6"},
      {"all read", 10, 10, 102, ""},
      {"file cut below the count", 5, 3, 103, ""},
      {"file cut to the count", 5, 5, 102, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    write_file(path("ten"), numbered(10));
    ASSERT_EQ(open_(path("ten"), 1).text, "1");
    for (int i = 0; i < c.read_before; ++i) ASSERT_EQ(read_("1").status, 0);
    QEXUCA();
    EXPECT_EQ(core().uf.channel[0], 0);
    EXPECT_EQ(core().uf.access[0], kUserRead) << "the unit stays open";
    write_file(path("ten"), numbered(c.lines_after));
    Result r = read_("1");
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.text, c.text);
    close_("1");
  }
  // A unit open for writing continues at the end of its file.
  ASSERT_EQ(open_(path("log"), 2).text, "1");
  ASSERT_EQ(write_("1", "a").status, 0);
  QEXUCA();
  ASSERT_EQ(write_("1", "b").status, 0);
  EXPECT_EQ(read_file(path("log")), "a\nb\n");
  EXPECT_EQ(core().uf.records[0], 2);
}

TEST_F(UserFileTest, ListFiles) {
  write_file(path("a"), "1\n2\n");
  ASSERT_EQ(open_(path("a"), 1).text, "1");
  ASSERT_EQ(read_("1").status, 0);
  ASSERT_EQ(open_(path("b"), 3).text, "2");
  testing::internal::CaptureStdout();
  QEXULS();
  close_("-ALL");
  QEXULS();
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("Unit     1 Record      1 Access     R File " + path("a")), std::string::npos) << out;
  EXPECT_NE(out.find("Unit     2 Record +    0 Access     A File " + path("b")), std::string::npos) << out;
  EXPECT_NE(out.find("No user-files open"), std::string::npos) << out;
}

TEST(UserFileChannels, UnopenedChannelsAreFatal) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  auto to_stderr = [] { ::dup2(2, 1); };
  char field[8];
  int32_t n = 0, st = 0;
  EXPECT_DEATH((to_stderr(), qexccl(3)), "qexccl: tried to close an unopened unit");
  EXPECT_DEATH((to_stderr(), qexcrd(21, field, 8, n, st)), "qexcrd: tried to read from an unopened unit");
  EXPECT_DEATH((to_stderr(), qexcwr(0, "x", 1, 1, st)), "qexcwr: tried to write to an unopened unit");
}

}  // namespace
