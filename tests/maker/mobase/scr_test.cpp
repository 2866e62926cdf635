// Scratch units: word records, rewinding, file mode and removal, scratch names.
#include <gtest/gtest.h>
#include <dirent.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "mobase/exit.h"
#include "mobase/lun.h"
#include "mobase/scr.h"

namespace {

// Checks scratch units and scratch names against real files in a directory of the test's own.
// SetUp points TMP there and clears TMPDIR, which would otherwise win, so the files made can be
// counted with entries() and found by the name MUNAME gives. A test takes a unit with SCRGET,
// moves records with BWRITE, BREWND and BREAD, and gives it back with SCRGIV or LUNGIV; the file
// must exist while the unit is held and be gone afterwards.
class MobaseScratchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/mobase-scr-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir = tmpl;
    const char* t = getenv("TMPDIR");
    // The flag tells an unset TMPDIR from an empty one, so TearDown can put back exactly what was
    // there.
    had_tmpdir = t != nullptr;
    if (t) saved_tmpdir = t;
    unsetenv("TMPDIR");
    setenv("TMP", (dir + "/").c_str(), 1);
  }
  void TearDown() override {
    unsetenv("TMP");
    if (had_tmpdir) setenv("TMPDIR", saved_tmpdir.c_str(), 1);
    else unsetenv("TMPDIR");
    std::system(("rm -rf '" + dir + "'").c_str());
  }
  bool had_tmpdir = false;
  std::string saved_tmpdir;
  std::vector<std::string> entries() const {
    std::vector<std::string> out;
    // A directory that cannot be opened gives an empty list, the same as one without files.
    if (DIR* d = opendir(dir.c_str())) {
      while (dirent* e = readdir(d)) {
        std::string n = e->d_name;
        if (n != "." && n != "..") out.push_back(dir + "/" + n);
      }
      closedir(d);
    }
    return out;
  }
  static std::string name_of(int32_t unit) {
    Ftext<256> name;
    MUNAME(unit, name);
    return name.str();
  }
  std::string dir;
};

TEST_F(MobaseScratchTest, RecordsRoundTripAndRewind) {
  int32_t u = 0, status = -9;
  SCRGET(u, status);
  ASSERT_EQ(status, 0);
  ASSERT_GT(u, 0);
  // 200000 records of 5 four-byte words make 4,000,000 bytes.
  const int32_t n = 200000;  // several buffers' worth of 5-word records
  for (int32_t i = 0; i < n; ++i) {
    // The first word is the record's own index, so a lost, repeated or misplaced record shows at
    // once.
    int32_t rec[5] = {i, -i, i * 3, 7, i ^ 0x55};
    BWRITE(u, 5, rec, status);
    ASSERT_EQ(status, 0);
  }
  for (int pass = 0; pass < 2; ++pass) {
    // The first rewind follows writing and the second follows reading to the end, so both changes
    // of direction are covered.
    BREWND(u);
    int32_t rec[5], end = -1;
    for (int32_t i = 0; i < n; ++i) {
      BREAD(u, 5, rec, end);
      ASSERT_EQ(end, 0) << i;
      ASSERT_EQ(rec[0], i);
      ASSERT_EQ(rec[4], i ^ 0x55);
    }
    BREAD(u, 5, rec, end);
    EXPECT_NE(end, 0);
  }
  // Appending after the end was reached: the new record is read next; a short record is the end.
  int32_t more[3] = {1, 2, 3}, got[5] = {0, 0, 0, 0, 0}, end = 0;
  BWRITE(u, 3, more, status);
  // Five words are asked for and three remain: the end is reported, but the position stays, so the
  // next read of three words still gets them.
  BREAD(u, 5, got, end);
  EXPECT_NE(end, 0);
  BREAD(u, 3, got, end);
  EXPECT_EQ(end, 0);
  EXPECT_EQ(got[2], 3);
  // A record longer than the buffers goes straight to the file.
  std::vector<int32_t> large(100000), back(100000);
  for (size_t i = 0; i < large.size(); ++i) large[i] = static_cast<int32_t>(i * 13);
  BWRITE(u, static_cast<int32_t>(large.size()), large.data(), status);
  EXPECT_EQ(status, 0);
  BREAD(u, static_cast<int32_t>(back.size()), back.data(), end);
  EXPECT_EQ(end, 0);
  EXPECT_EQ(back, large);
  SCRGIV(u);
}

TEST_F(MobaseScratchTest, ModeNameAndRemoval) {
  int32_t a = 0, b = 0, status = 0;
  SCRGET(a, status);
  ASSERT_EQ(status, 0);
  SCRGET(b, status);
  ASSERT_EQ(status, 0);
  std::string na = name_of(a), nb = name_of(b);
  EXPECT_NE(na, nb);
  // A search with rfind from position 0 can only match at the start, so this tests for a prefix.
  EXPECT_EQ(na.rfind(dir + "/", 0), 0u) << na;
  for (const auto& n : {na, nb}) {
    struct stat st;
    // lstat does not follow links, so the check for a regular file also rules out a link.
    ASSERT_EQ(lstat(n.c_str(), &st), 0) << n;
    EXPECT_TRUE(S_ISREG(st.st_mode));
    // 0600 lets only the owner read and write.
    EXPECT_EQ(st.st_mode & 0777, 0600u) << n;
  }
  EXPECT_EQ(entries().size(), 2u);
  SCRGIV(a);
  EXPECT_EQ(access(na.c_str(), F_OK), -1);
  EXPECT_EQ(access(nb.c_str(), F_OK), 0);
  int32_t rec[2] = {1, 2}, end = 0;
  BWRITE(a, 2, rec, status);  // given back: no more records
  EXPECT_EQ(status, -1);
  BREAD(a, 2, rec, end);
  EXPECT_NE(end, 0);
  // Giving the unit back through the pool removes the file too.
  LUNGIV(b);
  EXPECT_TRUE(entries().empty());
}

TEST_F(MobaseScratchTest, FilesGoAtProcessEnd) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  // Removal at process end can only be seen from outside, so a child takes the units and sends
  // their names through the pipe.
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    // The child takes a scratch unit and a second one, gives neither back and ends through EXIT.
    int32_t u = 0, v = 0, status = 0;
    SCRGET(u, status);
    SCRGET(v, status);
    int32_t rec[5] = {1, 2, 3, 4, 5};
    BWRITE(u, 5, rec, status);
    std::string n = name_of(u) + "\n" + name_of(v) + "\n";
    ssize_t w = write(fds[1], n.data(), n.size());
    (void)w;
    int32_t value = 0;
    // The child has to end here; if it went on, it would run the parent's checks below.
    EXIT(value);
  }
  // read returns 0 only when every write end is closed, so without this the loop below would never
  // finish.
  close(fds[1]);
  std::string names;
  char buf[512];
  for (ssize_t r; (r = read(fds[0], buf, sizeof buf)) > 0;) names.append(buf, static_cast<size_t>(r));
  close(fds[0]);
  int wstatus = 0;
  // The child removes its files while it ends, so the directory is looked at only after the wait.
  waitpid(pid, &wstatus, 0);
  EXPECT_TRUE(WIFEXITED(wstatus));
  EXPECT_EQ(std::count(names.begin(), names.end(), '\n'), 2) << names;
  EXPECT_TRUE(entries().empty()) << names;
}

TEST_F(MobaseScratchTest, ScratchNames) {
  std::set<std::string> names;
  for (int i = 0; i < 20; ++i) {
    Ftext<256> name;
    int32_t status = -9;
    SCRNAM(name, status);
    ASSERT_EQ(status, 0);
    std::string n = name.str();
    EXPECT_TRUE(names.insert(n).second) << n;
    struct stat st;
    ASSERT_EQ(lstat(n.c_str(), &st), 0);
    // The name comes with an empty file already made, which keeps it from being taken by others.
    EXPECT_EQ(st.st_size, 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // Only the part after dir is checked, because mkdtemp may put capital letters into dir itself.
    for (char c : n.substr(dir.size())) EXPECT_FALSE(c >= 'A' && c <= 'Z') << n;
  }
  // A name that does not fit the field is refused, and no file stays behind.
  size_t before = entries().size();
  Ftext<8> small;
  int32_t status = 0;
  SCRNAM(small, status);
  EXPECT_EQ(status, -1);
  EXPECT_EQ(entries().size(), before);
  // An unusable scratch directory fails cleanly.
  setenv("TMP", (dir + "/missing").c_str(), 1);
  int32_t u = 0;
  SCRGET(u, status);
  EXPECT_EQ(status, -1);
  // A failed SCRGET sets the unit to -1, so the caller holds no usable number.
  EXPECT_EQ(u, -1);
  Ftext<256> name;
  SCRNAM(name, status);
  EXPECT_EQ(status, -1);
}

TEST_F(MobaseScratchTest, TmpdirComesBeforeTmpAndTheFileRecordsItsOwner) {
  const std::string first = dir + "/first", second = dir + "/second";
  mkdir(first.c_str(), 0700);
  mkdir(second.c_str(), 0700);
  setenv("TMPDIR", first.c_str(), 1);
  setenv("TMP", second.c_str(), 1);
  int32_t u = 0, status = -1;
  SCRGET(u, status);
  ASSERT_EQ(status, 0);
  const std::string n = name_of(u);
  EXPECT_EQ(n.rfind(first + "/morvane-", 0), 0u) << n;
  // The process id stands between two dots in the name.
  EXPECT_NE(n.find("." + std::to_string(getpid()) + "."), std::string::npos) << n;
  SCRGIV(u);
  // An empty TMPDIR counts as none.
  setenv("TMPDIR", "", 1);
  SCRGET(u, status);
  ASSERT_EQ(status, 0);
  EXPECT_EQ(name_of(u).rfind(second + "/morvane-", 0), 0u) << name_of(u);
  SCRGIV(u);
}

}  // namespace
