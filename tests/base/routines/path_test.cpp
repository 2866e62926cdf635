// Joining, splitting and normalising paths; what a name is on disk; opening a regular file.
#include "base/path.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

TEST(Path, JoinAddsOneSlashAtMost) {
  struct Case {
    std::string dir, name, out;
  };
  const std::vector<Case> cases = {
      {"", "", ""},         {"", "a", "a"},        {"", "/a", "/a"},
      {"d", "", "d/"},      {"d", "a", "d/a"},     {"d/", "a", "d/a"},
      {"/", "a", "/a"},     {"d//", "a", "d//a"},  // a doubled slash of the dir is kept
      {"d", "/a", "d//a"},  // the name is appended as given
      {"d\xc3\xa9", "\xc3\xa9", "d\xc3\xa9/\xc3\xa9"},
  };
  for (const Case& c : cases) EXPECT_EQ(base::join(c.dir, c.name), c.out) << c.dir << " + " << c.name;
}

TEST(Path, SplitsIntoDirectoryAndLastComponent) {
  struct Case {
    std::string path, dir, base;
  };
  const std::vector<Case> cases = {
      {"", "", ""},           {"a", "", "a"},       {"/", "/", ""},
      {"/a", "/", "a"},       {"a/b", "a", "b"},    {"/a/b/c", "/a/b", "c"},
      {"a/b/", "a/b", ""},    {"./a", ".", "a"},    {"../..", "..", ".."},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(base::dir_of(c.path), c.dir) << c.path;
    EXPECT_EQ(base::base_of(c.path), c.base) << c.path;
  }
}

class PathDisk : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/base_path_XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    dir = tmpl;
    old = fs::current_path();
    fs::current_path(dir);
  }
  void TearDown() override {
    fs::current_path(old);
    fs::remove_all(dir);
  }
  void file(const std::string& name) { std::ofstream(dir + "/" + name) << "x\n"; }
  std::string dir;
  fs::path old;
};

TEST_F(PathDisk, AbsoluteResolvesDotsAndSlashesAsText) {
  struct Case {
    std::string in, out;
  };
  const std::vector<Case> cases = {
      {"", dir},
      {".", dir},
      {"a", dir + "/a"},
      {"./a/./b", dir + "/a/b"},
      {"a/../b", dir + "/b"},
      {"a/b/", dir + "/a/b"},  // a trailing slash goes
      {"a//b", dir + "/a/b"},
      {"/", "/"},
      {"//", "/"},
      {"/..", "/"},             // ".." at the root stays at the root
      {"/../../x", "/x"},
      {"/a/b/../../..", "/"},
      {"/a/.../b", "/a/.../b"},  // three dots are a name
      {"/a/.b/..c", "/a/.b/..c"},
      {"/\xc3\xa9/./\xff", "/\xc3\xa9/\xff"},
  };
  for (const Case& c : cases) EXPECT_EQ(base::absolute(c.in), c.out) << '[' << c.in << ']';
}

TEST_F(PathDisk, AbsoluteDoesNotReadLinks) {
  fs::create_directories(dir + "/real/sub");
  fs::create_directory_symlink(dir + "/real/sub", dir + "/link");
  // Through the file system link/.. is real/; as text it is the directory itself.
  EXPECT_EQ(base::absolute("link/.."), dir);
  EXPECT_EQ(base::absolute("link/x"), dir + "/link/x");
}

TEST_F(PathDisk, KindsOfNamesWithAndWithoutFollowingLinks) {
  file("f");
  fs::create_directory(dir + "/d");
  fs::create_symlink(dir + "/f", dir + "/lf");
  fs::create_symlink(dir + "/d", dir + "/ld");
  fs::create_symlink(dir + "/gone", dir + "/dangling");
  ASSERT_EQ(::mkfifo((dir + "/p").c_str(), 0600), 0);
  struct Case {
    std::string name;
    bool file, file_nofollow, dir_, dir_nofollow, exists, exists_follow;
  };
  const std::vector<Case> cases = {
      {"f", true, true, false, false, true, true},
      {"d", false, false, true, true, true, true},
      {"d/", false, false, true, true, true, true},
      {"lf", true, false, false, false, true, true},
      {"ld", false, false, true, false, true, true},
      {"dangling", false, false, false, false, true, false},  // the link itself is there
      {"p", false, false, false, false, true, true},
      {"missing", false, false, false, false, false, false},
      {"f/x", false, false, false, false, false, false},
      {"", false, false, false, false, false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(base::is_file(c.name), c.file) << c.name;
    EXPECT_EQ(base::is_file(c.name, base::Links::nofollow), c.file_nofollow) << c.name;
    EXPECT_EQ(base::is_dir(c.name), c.dir_) << c.name;
    EXPECT_EQ(base::is_dir(c.name, base::Links::nofollow), c.dir_nofollow) << c.name;
    EXPECT_EQ(base::exists(c.name), c.exists) << c.name;
    EXPECT_EQ(base::exists(c.name, base::Links::follow), c.exists_follow) << c.name;
  }
}

TEST_F(PathDisk, OpenRegularRefusesWhatIsNotARegularFile) {
  file("f");
  fs::create_directory(dir + "/d");
  fs::create_symlink(dir + "/f", dir + "/lf");
  ASSERT_EQ(::mkfifo((dir + "/p").c_str(), 0600), 0);
  struct Case {
    const char* name;
    int err;  // 0: opened
  };
  const std::vector<Case> cases = {
      {"f", 0},       {"lf", 0},  // a link to a regular file is that file
      {"d", EISDIR},  {"p", EINVAL},  // a FIFO without a writer does not block the open
      {"/dev/null", EINVAL},  {"missing", ENOENT},  {"f/x", ENOTDIR},  {"", ENOENT},
  };
  for (const Case& c : cases) {
    errno = 0;
    const int fd = base::open_regular(c.name);
    if (c.err == 0) {
      ASSERT_GE(fd, 0) << c.name;
      // Reads block again: the descriptor is left without O_NONBLOCK.
      EXPECT_EQ(::fcntl(fd, F_GETFL) & O_NONBLOCK, 0) << c.name;
      EXPECT_NE(::fcntl(fd, F_GETFD) & FD_CLOEXEC, 0) << c.name;
      char b[4] = {};
      EXPECT_EQ(::read(fd, b, sizeof b), 2);
      ::close(fd);
    } else {
      EXPECT_EQ(fd, -1) << c.name;
      EXPECT_EQ(errno, c.err) << c.name;
    }
  }
}

}  // namespace
