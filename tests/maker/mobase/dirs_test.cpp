// Directory services: trees copied and deleted without following symbolic links, renames that
// never replace, the reader in byte order, and the clock.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "mobase/dirs.h"
#include "mobase/prog.h"

namespace fs = std::filesystem;

namespace {

// Runs the directory services on real files below a fresh temporary directory, which is made
// before each test and removed after it. Small helpers write a file, read one back and list a
// whole tree as sorted text, so two trees can be compared with one check. The tests build trees
// that contain symbolic links to data outside them, then confirm that copying, deleting and
// renaming leave that data alone. The working directory is shared by the whole process, so the
// test that changes it also restores it.
class MobaseDirs : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the final name over the X characters, so the template must be a writable
    // array and not a pointer to a literal.
    char tmpl[] = "/tmp/mobase_dirs.XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string at(const std::string& rel) const { return dir_ + "/" + rel; }
  void put(const std::string& rel, const std::string& text) {
    // Creates the missing parents first, as opening a file for writing does not. The stream is a
    // temporary that closes at the end of its statement, so the text is on file before the next
    // call looks at it.
    fs::create_directories(fs::path(at(rel)).parent_path());
    std::ofstream(at(rel), std::ios::binary) << text;
  }
  std::string get(const std::string& rel) const {
    // A missing file reads as an empty string, so comparing with nonempty text also proves that
    // the file exists.
    std::ifstream f(at(rel), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
  }
  // The tree below a directory: "d name" or "f name text" or "l name -> target", sorted.
  std::vector<std::string> tree(const std::string& rel) const {
    std::vector<std::string> v;
    for (auto it = fs::recursive_directory_iterator(at(rel)); it != fs::recursive_directory_iterator(); ++it) {
      const std::string name = fs::relative(it->path(), at(rel)).string();
      // The link test has to come first: is_directory follows links, so a link to a directory
      // would otherwise be listed as "d". The iterator itself does not descend into linked
      // directories.
      if (it->is_symlink())
        v.push_back("l " + name + " -> " + fs::read_symlink(it->path()).string());
      else if (it->is_directory())
        v.push_back("d " + name);
      else
        v.push_back("f " + name + " " + get(rel + "/" + name));
    }
    // Directory iteration has no fixed order; without sorting, two equal trees could compare as
    // different.
    std::sort(v.begin(), v.end());
    return v;
  }
  std::string dir_;
};

TEST_F(MobaseDirs, CreateEnterAndTheReaderInByteOrder) {
  int32_t st = 1;
  DCREAT(Fstr(at("new")), st);
  EXPECT_EQ(st, 0);
  DCREAT(Fstr(at("new")), st);
  EXPECT_NE(st, 0) << "an existing directory";
  // The parent "no" does not exist, and DCREAT does not create it on the way.
  DCREAT(Fstr(at("no/parent")), st);
  EXPECT_NE(st, 0);
  for (const char* n : {"b", "B", "a", "_x", "a1", "Z"}) put(std::string("new/") + n, n);
  fs::create_directory(at("new/sub"));
  // The target is a file, yet the reader must report kind 3 for the link itself and not kind 1 for
  // what it points at.
  fs::create_symlink("b", at("new/link"));
  int32_t reader = 0;
  DOPEN(Fstr(at("new")), reader, st);
  ASSERT_EQ(st, 0);
  std::vector<std::string> seen;
  Ftext<32> name;
  int32_t kind = 0;
  for (;;) {
    // Status 0 delivers an entry and -1 marks the end. A closed reader gives -2 instead, so a
    // caller can tell the two apart.
    DENTRY(reader, name, kind, st);
    if (st != 0) break;
    seen.push_back(name.str() + ":" + std::to_string(kind));
  }
  EXPECT_EQ(st, -1);
  DCLOSE(reader);
  // In byte order capitals come before the underscore and that before small letters (B is 66, Z
  // 90, _ 95, a 97), and "a" precedes the longer "a1". The entries "." and ".." are not delivered.
  const std::vector<std::string> want = {"B:1", "Z:1", "_x:1", "a:1", "a1:1", "b:1", "link:3", "sub:2"};
  EXPECT_EQ(seen, want);
  DENTRY(reader, name, kind, st);
  EXPECT_EQ(st, -2) << "a closed reader";
  DOPEN(Fstr(at("missing")), reader, st);
  EXPECT_EQ(st, -1);

  char here[4096];
  // The old working directory is saved because DSET changes it for the whole process; without the
  // chdir at the end, the process would stay in a directory that TearDown deletes.
  ASSERT_NE(getcwd(here, sizeof here), nullptr);
  DSET(Fstr(at("new/sub")), st);
  EXPECT_EQ(st, 0);
  EXPECT_EQ(fs::current_path().string(), at("new/sub"));
  DSET(Fstr(at("missing")), st);
  EXPECT_NE(st, 0);
  ASSERT_EQ(chdir(here), 0);
}

TEST_F(MobaseDirs, ReadersAreLimited) {
  std::vector<int32_t> open;
  int32_t st = 0, reader = 0;
  // Sixteen readers may be open at once, even on the same directory, and the next gets -2. A
  // reader left open by an earlier test in this process would make this loop fail early.
  for (int i = 0; i < 16; ++i) {
    DOPEN(Fstr(dir_), reader, st);
    ASSERT_EQ(st, 0);
    open.push_back(reader);
  }
  DOPEN(Fstr(dir_), reader, st);
  EXPECT_EQ(st, -2);
  for (int32_t r : open) DCLOSE(r);
  DOPEN(Fstr(dir_), reader, st);
  EXPECT_EQ(st, 0);
  DCLOSE(reader);
}

TEST_F(MobaseDirs, CopyKeepsTheTreeAndNeverFollowsALink) {
  put("outside/secret", "outside data");
  put("src/a", "1");
  put("src/sub/b", "2");
  fs::create_directory(at("src/empty"));
  // The targets are absolute, so the links would still lead to the outside data from their new
  // place in the copy.
  fs::create_symlink(at("outside/secret"), at("src/sub/to_file"));
  fs::create_symlink(at("outside"), at("src/to_dir"));
  ::chmod(at("src/a").c_str(), 0640);
  int32_t st = 1;
  DDCOPY(Fstr(at("src")), Fstr(at("copy")), st);
  ASSERT_EQ(st, 0);
  // The listing includes link targets, file texts and the empty directory, so this one check
  // covers them all; permissions are not in it and are checked next.
  EXPECT_EQ(tree("copy"), tree("src"));
  struct stat s;
  ASSERT_EQ(::stat(at("copy/a").c_str(), &s), 0);
  // The mask drops the file type bits. Mode 0640 was picked apart from the 0644 that a new file
  // often gets, so a copy that ignored the mode would show.
  EXPECT_EQ(s.st_mode & 0777, 0640u);
  // The links were copied as links: the copy holds no data of the outside directory.
  EXPECT_TRUE(fs::is_symlink(at("copy/to_dir")));
  EXPECT_TRUE(fs::is_symlink(at("copy/sub/to_file")));
  // Onto an existing directory, even an empty one: refused, nothing merged.
  fs::create_directory(at("taken"));
  DDCOPY(Fstr(at("src")), Fstr(at("taken")), st);
  EXPECT_NE(st, 0);
  EXPECT_TRUE(fs::is_empty(at("taken")));
  // A copy into the tree itself does not copy itself over and over.
  DDCOPY(Fstr(at("src")), Fstr(at("src/inside")), st);
  EXPECT_EQ(st, 0);
  // The target lies inside the source, so it appears in the tree while that is being copied. It is
  // created but not copied into itself.
  EXPECT_FALSE(fs::exists(at("src/inside/inside")));
  DDCOPY(Fstr(at("src/a")), Fstr(at("file_copy")), st);
  EXPECT_NE(st, 0) << "a file is no tree";
}

TEST_F(MobaseDirs, DeleteRemovesLinksNotWhatTheyPointAt) {
  put("outside/secret", "outside data");
  put("ws/a", "1");
  put("ws/sub/b", "2");
  fs::create_symlink(at("outside/secret"), at("ws/sub/to_file"));
  fs::create_symlink(at("outside"), at("ws/to_dir"));
  int32_t st = 1;
  DDELET(Fstr(at("ws")), st);
  EXPECT_EQ(st, 0);
  EXPECT_FALSE(fs::exists(at("ws")));
  // The links inside the tree are gone with it, but the file they led to still has its text.
  EXPECT_EQ(get("outside/secret"), "outside data");
  fs::create_symlink(at("outside"), at("alias"));
  DDELET(Fstr(at("alias")), st);
  EXPECT_NE(st, 0) << "a link given as the tree is refused";
  EXPECT_EQ(get("outside/secret"), "outside data");
  EXPECT_EQ(ddeletC(at("missing").c_str()), -1);
}

TEST_F(MobaseDirs, RenameNeverReplaces) {
  put("a/x", "a");
  put("b/y", "b");
  put("f1", "one");
  put("f2", "two");
  fs::create_directory(at("empty"));
  int32_t st = 0;
  DRENAM(Fstr(at("f1")), Fstr(at("f2")), st);
  EXPECT_NE(st, 0);
  EXPECT_EQ(get("f1"), "one");
  EXPECT_EQ(get("f2"), "two");
  // The plain POSIX rename replaces an empty directory with another directory, so this case shows
  // that drenamC is stricter than that call.
  EXPECT_EQ(drenamC(at("a").c_str(), at("empty").c_str()), -1) << "not even onto an empty directory";
  EXPECT_EQ(errno, EEXIST);
  EXPECT_TRUE(fs::exists(at("a/x")));
  DRENAM(Fstr(at("a")), Fstr(at("c")), st);
  EXPECT_EQ(st, 0);
  EXPECT_EQ(get("c/x"), "a");
  DRENAM(Fstr(at("missing")), Fstr(at("d")), st);
  EXPECT_NE(st, 0);
  // A move to another file system is a failure, never a copy.
  struct stat here, there;
  // Needs a second file system to try; where /dev/shm is absent or on the same device, this part
  // is skipped without a failure.
  if (::stat("/dev/shm", &there) == 0 && ::stat(dir_.c_str(), &here) == 0 && here.st_dev != there.st_dev) {
    // The process number keeps two runs at the same time from using the same name.
    const std::string away = "/dev/shm/mobase_dirs_" + std::to_string(::getpid());
    EXPECT_EQ(drenamC(at("c").c_str(), away.c_str()), -1);
    EXPECT_EQ(errno, EXDEV);
    EXPECT_TRUE(fs::exists(at("c/x")));
    EXPECT_FALSE(fs::exists(away));
  }
}

TEST(MobaseClock, DateAndTime) {
  int32_t date = 0, time = 0;
  GETIME(date, time);
  EXPECT_GE(date, 20000101);
  EXPECT_LE(date, 99991231);
  // The date is one number, year * 10000 + month * 100 + day: 20240305 % 100 is day 5, and
  // 20240305 / 100 % 100 is month 3. The time is hour * 100 + minute, so 1307 / 100 is hour 13.
  EXPECT_GE(date % 100, 1);
  EXPECT_LE(date % 100, 31);
  EXPECT_GE(date / 100 % 100, 1);
  EXPECT_LE(date / 100 % 100, 12);
  EXPECT_GE(time, 0);
  EXPECT_LE(time / 100, 23);
  EXPECT_LE(time % 100, 59);
}

}  // namespace
