// Logical units, "(A)" records, file tests, full names and the open-file table.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "mobase/lun.h"

namespace {

// A private directory for the test's files, removed with its contents afterwards.
class MobaseLunTest : public ::testing::Test {
 protected:
  // Ends early through ASSERT if no directory can be made, in which case dir stays empty.
  void SetUp() override {
    // mkdtemp writes the final name over the six X characters, so the template has to be a
    // writable array and not a pointer to a literal.
    char tmpl[] = "/tmp/mobase-lun-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir = tmpl;
  }
  void TearDown() override { std::system(("rm -rf '" + dir + "'").c_str()); }
  std::string path(const std::string& n) const { return dir + "/" + n; }
  // The stream is a temporary that closes at the end of the statement, so the bytes are in the
  // file when the call returns. Binary mode keeps "\r\n" as written.
  static void write_file(const std::string& p, const std::string& bytes) {
    std::ofstream(p, std::ios::binary) << bytes;
  }
  // A file that cannot be opened reads as an empty string, so comparing with "" does not show that
  // the file exists.
  static std::string read_file(const std::string& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  std::string dir;
};

// Expects to start with every unit free, since the first one taken must be 1. It therefore gives
// back everything it takes, and a test that kept a unit would break it.
TEST_F(MobaseLunTest, PoolExhaustionAndGiveBack) {
  std::vector<int32_t> units;
  for (;;) {
    int32_t u = 0;
    LUNGET(u);
    if (u < 0) break;
    // The size is checked before the push, so a 513th unit would still be stored and reported by
    // the count below. A 514th would stop the loop, which otherwise ends only on a negative unit.
    ASSERT_LE(units.size(), 512u) << "the pool never ran dry";
    units.push_back(u);
  }
  EXPECT_EQ(units.size(), 512u);
  EXPECT_EQ(units.front(), 1);
  EXPECT_EQ(units.back(), 512);
  // Index 99 holds unit 100. It is now the only free unit, so the next LUNGET has to return it,
  // and the one after that finds the pool dry and gives -1.
  LUNGIV(units[99]);
  int32_t again = 0;
  LUNGET(again);
  EXPECT_EQ(again, units[99]);
  int32_t none = 0;
  LUNGET(none);
  EXPECT_EQ(none, -1);
  LUNGIV(again);
  // Unit 100 has just gone back through again. Skipping it here leaves the call after the loop as
  // the one deliberate second return.
  for (int32_t u : units)
    if (u != units[99]) LUNGIV(u);
  LUNGIV(again);  // given back twice: no effect
  int32_t first = 0;
  LUNGET(first);
  EXPECT_EQ(first, 1);
  LUNGIV(first);
}

// Reads through an 8-character field, so that records shorter than, equal to and longer than the
// field all occur.
TEST_F(MobaseLunTest, RecordsWithCrlfAndOverlongLines) {
  std::string f = path("in.txt");
  // Five records: one ended by CRLF, an empty one, one that fills the field exactly, one of 13
  // characters, and a last one that has no line end but still counts.
  write_file(f, "short\r\n\r\nexactly8\n0123456789ABC\nlast line without newline");
  int32_t u = 0, status = -9;
  LUNGET(u);
  MOPEN(u, Fstr(f), 1, status);
  ASSERT_EQ(status, 0);
  // The length is that of the text delivered, not of the line in the file. "0123456789ABC" gives
  // "01234567" and 8, and its remaining "89ABC" is dropped, so the next read starts at "last
  // line".
  struct Want {
    const char* text;
    int32_t length;
  } want[] = {{"short", 5}, {"", 0}, {"exactly8", 8}, {"01234567", 8}, {"last lin", 8}};
  Ftext<8> line;
  int32_t len = 0;
  for (const auto& w : want) {
    MREADA(u, line, len, status);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(line.str(), w.text);
    EXPECT_EQ(len, w.length);
  }
  // The end of the data is -1, while the read after MCLOSE further down gives a positive status,
  // so a caller can tell the two apart.
  MREADA(u, line, len, status);
  EXPECT_EQ(status, -1);
  // Rewinding also works after the end has been met: the next read delivers the first record
  // again.
  MREWND(u);
  MREADA(u, line, len, status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(line.str(), "short");
  Ftext<64> name;
  MUNAME(u, name);
  EXPECT_EQ(name.str(), f);
  // A unit open for reading takes no records.
  MWRITA(u, Fstr("x"), 1, status);
  EXPECT_EQ(status, -1);
  MCLOSE(u);
  MUNAME(u, name);
  EXPECT_EQ(name.str(), "");
  MREADA(u, line, len, status);
  EXPECT_GT(status, 0);
  LUNGIV(u);
}

// Mode 2 adds to a file that must exist, mode 3 starts an empty file, and mode 4 adds to a file or
// creates it. The expected contents build up from step to step, so the order of the opens matters.
TEST_F(MobaseLunTest, WriteCreateAppendAndProbe) {
  std::string f = path("out.txt");
  int32_t u = 0, status = -9;
  LUNGET(u);
  MOPEN(u, Fstr(f), 2, status);  // the probe needs an existing file
  EXPECT_EQ(status, -1);
  MOPEN(u, Fstr(f), 3, status);
  ASSERT_EQ(status, 0);
  Ftext<10> text("abcdef");
  // The length decides how much of the field is written: 3 takes "abc" out of "abcdef".
  MWRITA(u, text, 3, status);
  EXPECT_EQ(status, 0);
  // A length of 40 exceeds the 10-character field, so the whole field goes out, its four trailing
  // blanks included.
  MWRITA(u, text, 40, status);  // cut at the field
  MCLOSE(u);
  EXPECT_EQ(read_file(f), "abc\nabcdef    \n");
  MOPEN(u, Fstr(f), 4, status);
  ASSERT_EQ(status, 0);
  MWRITA(u, Fstr("more"), 4, status);
  MCLOSE(u);
  // The same mode that failed at the start now succeeds, and "end" lands after "more" instead of
  // replacing it.
  MOPEN(u, Fstr(f), 2, status);
  ASSERT_EQ(status, 0);
  MWRITA(u, Fstr("end"), 3, status);
  MCLOSE(u);
  EXPECT_EQ(read_file(f), "abc\nabcdef    \nmore\nend\n");
  // Creating anew truncates.
  MOPEN(u, Fstr(f), 3, status);
  ASSERT_EQ(status, 0);
  MCLOSE(u);
  EXPECT_EQ(read_file(f), "");
  // Mode 4 creates a missing file.
  MOPEN(u, Fstr(path("new.txt")), 4, status);
  EXPECT_EQ(status, 0);
  MCLOSE(u);
  LUNGIV(u);
}

// Each refused open must give -1 and leave the files as they were, and the unit stays usable for
// the next attempt.
TEST_F(MobaseLunTest, RefusedOpens) {
  int32_t u = 0, status = 0;
  LUNGET(u);
  write_file(path("target"), "keep\n");
  ASSERT_EQ(symlink(path("target").c_str(), path("link").c_str()), 0);
  struct C {
    std::string name;
    int32_t mode;
  } cases[] = {
      {path("missing"), 1}, {dir, 1}, {dir, 4}, {path("link"), 3}, {"", 1}, {path("target"), 7},
  };
  // In turn: a missing file opened for reading, a directory opened for reading and for appending,
  // a symbolic link opened for creation, an empty name, and a mode that does not exist.
  for (const auto& c : cases) {
    // Reset so that a -1 left by the previous case cannot pass for the result of this one.
    status = 0;
    MOPEN(u, Fstr(c.name), c.mode, status);
    EXPECT_EQ(status, -1) << c.name << " mode " << c.mode;
  }
  // Mode 3 would have emptied the target had the link been followed.
  EXPECT_EQ(read_file(path("target")), "keep\n");
  LUNGIV(u);
  // A unit not taken from the pool takes no file.
  MOPEN(u, Fstr(path("target")), 1, status);
  EXPECT_EQ(status, -1);
  // A number above the 512 units of the pool has to be refused as well.
  int32_t bad = 9999;
  MOPEN(bad, Fstr(path("target")), 1, status);
  EXPECT_EQ(status, -1);
}

// There is no MCLOSE here on purpose: LUNGIV alone has to bring the record to the file and forget
// the unit's name.
TEST_F(MobaseLunTest, GivingBackClosesTheFile) {
  int32_t u = 0, status = 0;
  LUNGET(u);
  MOPEN(u, Fstr(path("f")), 3, status);
  ASSERT_EQ(status, 0);
  MWRITA(u, Fstr("flushed"), 7, status);
  LUNGIV(u);
  EXPECT_EQ(read_file(path("f")), "flushed\n");
  Ftext<32> name;
  MUNAME(u, name);
  EXPECT_EQ(name.str(), "");
}

// Status 0 means yes or done. AEXIST and MEXIST accept the plain file, whereas DEXIST accepts the
// directory and refuses the file.
TEST_F(MobaseLunTest, ExistenceDeleteAndAccess) {
  std::string f = path("file");
  write_file(f, "x");
  int32_t st = 9;
  AEXIST(Fstr(f), st);
  EXPECT_EQ(st, 0);
  MEXIST(Fstr(f), st);
  EXPECT_EQ(st, 0);
  DEXIST(Fstr(f), st);
  EXPECT_NE(st, 0);
  DEXIST(Fstr(dir), st);
  EXPECT_EQ(st, 0);
  AEXIST(Fstr(path("none")), st);
  EXPECT_NE(st, 0);
  // Starts from 0755 so that the 0644 checked below must come from SETACL.
  chmod(f.c_str(), 0755);
  SETACL(Fstr(f), st);
  EXPECT_EQ(st, 0);
  struct stat s;
  // st_mode also carries the file type, so only the permission bits are compared.
  ASSERT_EQ(stat(f.c_str(), &s), 0);
  EXPECT_EQ(s.st_mode & 0777, 0644u);
  SETACL(Fstr(dir), st);
  EXPECT_NE(st, 0);
  ADELET(Fstr(f), st);
  EXPECT_EQ(st, 0);
  AEXIST(Fstr(f), st);
  EXPECT_NE(st, 0);
  ADELET(Fstr(f), st);
  EXPECT_NE(st, 0);
  // ADELET takes files only; the directory must survive for TearDown to remove.
  ADELET(Fstr(dir), st);
  EXPECT_NE(st, 0);
}

TEST_F(MobaseLunTest, FullNamesOfKindMinus17) {
  char cwd[4096];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  std::string here = cwd;
  // In the root directory the prefix would be "/" and the expected names would begin with two
  // slashes.
  if (here == "/") here.clear();
  struct C {
    std::string in, out;
  } cases[] = {
      {"/a/b/../c/./D.txt", "/a/c/D.txt"},
      {"//x///Y//", "/x/Y"},
      {"/..", "/"},
      {"/../../etc", "/etc"},
      {"Rel/File.QEX", here + "/Rel/File.QEX"},
      {"./a/../b", here + "/b"},
      {"", ""},
  };
  // The names need not exist, as they are worked out from the text: in "/a/b/../c/./D.txt" the
  // ".." takes "b" away and the "." vanishes. A ".." at the root stays at the root.
  for (const auto& c : cases) {
    // Filled beforehand so that the blank result for an empty name has to be written by ANAME.
    Ftext<128> full("junk");
    int32_t kind = -17;
    ANAME(Fstr(c.in), full, kind);
    EXPECT_EQ(full.str(), c.out) << c.in;
  }
  // A full name longer than the field is blank, never cut.
  Ftext<16> small("junk");
  // The name has 22 characters and the field 16.
  ANAME(Fstr("/a/very/long/path/name"), small, -17);
  EXPECT_EQ(small.str(), "");
  // Kind 0 is the same full name after environment references are substituted; kinds that
  // have no meaning yet give the name back as it is.
  ::setenv("MOBASE_LUN_TEST_DIR", "/a/b", 1);
  ::unsetenv("MOBASE_LUN_TEST_UNSET");
  struct K {
    std::string in, out;
  } zero[] = {
      {"$MOBASE_LUN_TEST_DIR/c/../D", "/a/b/D"},
      {"${MOBASE_LUN_TEST_DIR}x/y", "/a/bx/y"},
      {"/p/$MOBASE_LUN_TEST_UNSET/q", "/p/$MOBASE_LUN_TEST_UNSET/q"},
      {"Rel/Ws", here + "/Rel/Ws"},
      {"", ""},
  };
  // Substitution comes before the clean-up: the first name becomes "/a/b/c/../D" and then
  // "/a/b/D". Braces end a variable's name, so "x" joins the value as "/a/bx". A reference to an
  // unset variable stays as written.
  for (const auto& c : zero) {
    Ftext<128> full("junk");
    ANAME(Fstr(c.in), full, 0);
    EXPECT_EQ(full.str(), c.out) << c.in;
  }
  Ftext<32> other;
  ANAME(Fstr("Some.Name"), other, 5);
  EXPECT_EQ(other.str(), "Some.Name");
}

// Counts are taken relative to base, because the table may already hold entries of the process.
TEST_F(MobaseLunTest, OpenFileTable) {
  int32_t base = OPENFILES();
  ISOPENFILE(Fstr("AFILE"), Fstr("/x/a"), 1, 0, 7);
  ISOPENFILE(Fstr("AFILE"), Fstr("/x/b"), 2, 0, 8);
  EXPECT_EQ(OPENFILES(), base + 2);
  ISCLOSEDFILE(Fstr("AFILE"), Fstr("/other/name"), 7);  // found by its unit
  EXPECT_EQ(OPENFILES(), base + 1);
  // Name and unit both match the remaining entry, yet the owner differs, so the entry has to stay.
  ISCLOSEDFILE(Fstr("OTHER"), Fstr("/x/b"), 8);  // another owner's: nothing
  EXPECT_EQ(OPENFILES(), base + 1);
  ISCLOSEDFILE(Fstr("AFILE"), Fstr("/x/b"), 99);  // found by its name
  EXPECT_EQ(OPENFILES(), base);
}

}  // namespace
