// Channels tied to files: the five open modes, reads beyond the end, saves (also elsewhere and
// under injected faults), record-file records as channels and bits; the record-file forms with
// a magic number; byte order; a directory put in place of another.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "base/path.h"
#include "mobase/mem.h"
#include "mobase/mes.h"
#include "mobase/swap.h"
#include "mobase/temps.h"
#include "mobase/vfile.h"

namespace {

std::string bytes_of(const std::string& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}
void put_bytes(const std::string& p, const std::string& b) { std::ofstream(p, std::ios::binary) << b; }
using base::exists;

// Actions run in a child process with ZEM_FAULT set: the setting is read once a process, so the
// test program runs itself again with CHANNEL_CHILD naming the action and CHANNEL_ARG its
// argument. Each action exits 0 when the operation failed as the fault makes it fail.
int child_action(const std::string& action, const std::string& arg) {
  if (action == "close-update") {
    const int32_t ch = MEM_OpenChannel(arg.c_str(), 3, 8);
    const int32_t r[2] = {5, 6};
    MEM_Put(ch, 1, r);
    return MEM_CloseChannel(ch, 3) == -1 ? 0 : 1;
  }
  if (action == "vclose") {
    const int32_t v = VcreatC(arg.c_str(), 1);
    const int32_t w[2] = {1, 2};
    VwritrC(v, 1, w, 2);
    return VcloseC(v) == -1 ? 0 : 1;
  }
  if (action == "putdir") {
    const size_t bar = arg.find('|');
    return BASE_PutDirInPlace(arg.substr(0, bar), arg.substr(bar + 1)) == -1 ? 0 : 1;
  }
  return 2;
}

const bool g_child = [] {
  const char* action = std::getenv("CHANNEL_CHILD");
  if (action) ::_exit(child_action(action, std::getenv("CHANNEL_ARG") ? std::getenv("CHANNEL_ARG") : ""));
  return false;
}();

int in_child(const std::string& fault, const std::string& action, const std::string& arg) {
  std::fflush(stdout);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::setenv("ZEM_FAULT", fault.c_str(), 1);
    ::setenv("CHANNEL_CHILD", action.c_str(), 1);
    ::setenv("CHANNEL_ARG", arg.c_str(), 1);
    char self[] = "channel_test";
    char* argv[] = {self, nullptr};
    ::execv("/proc/self/exe", argv);
    ::_exit(127);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
}

class MobaseChannelFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/mobase-ch-XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    dir = tmpl;
  }
  void TearDown() override { std::system(("rm -rf '" + dir + "'").c_str()); }
  std::string path(const std::string& n) const { return dir + "/" + n; }
  std::string dir;
};

// A record of 8 bytes: two words.
struct Rec {
  int32_t a = 0, b = 0;
};

TEST_F(MobaseChannelFileTest, ModesReadAndWriteBackAsTheySay) {
  struct Case {
    const char* name;
    int32_t mode;
    bool file_before;   // a file of one record (1, 2) is there at the open
    int32_t open_ok;    // 1 opens, 0 refused
    int32_t records;    // records read at the open
    bool written;       // the close with mode 3 writes the channel (with a put of record 2)
  };
  const Case cases[] = {
      {"memory, no file", 0, false, 1, 0, false},  {"memory ignores a file", 0, true, 1, 0, false},
      {"create, no file", 1, false, 1, 0, true},   {"create over a file", 1, true, 1, 0, true},
      {"read", 2, true, 1, 1, false},              {"read, absent", 2, false, 0, 0, false},
      {"update", 3, true, 1, 1, true},             {"update, absent", 3, false, 0, 0, false},
      {"open or create, absent", 4, false, 1, 0, true}, {"open or create, present", 4, true, 1, 1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string f = path(std::string("ch") + std::to_string(&c - cases));
    const std::string before = std::string("\x00\x00\x00\x01\x00\x00\x00\x02", 8);
    if (c.file_before) put_bytes(f, before);
    const int32_t ch = MEM_OpenChannel(f.c_str(), c.mode, 8);
    ASSERT_EQ(ch > 0, c.open_ok == 1);
    if (ch <= 0) {
      EXPECT_NE(mescauseGet().find(f), std::string::npos);
      continue;
    }
    EXPECT_EQ(MEM_Records(ch), c.records);
    EXPECT_EQ(MEM_ChannelChanged(ch), 0);
    const Rec r{7, 8};
    ASSERT_EQ(MEM_Put(ch, 2, &r), 0);
    EXPECT_EQ(MEM_ChannelChanged(ch), 1);
    ASSERT_EQ(MEM_CloseChannel(ch, 3), 0);
    const std::string after = bytes_of(f);
    if (c.written) {
      // Record 1 from the file (zeros when the channel started empty), record 2 the put.
      const std::string first = c.records == 1 ? before : std::string(8, '\0');
      EXPECT_EQ(after, first + std::string(reinterpret_cast<const char*>(&r), 8));
    } else {
      EXPECT_EQ(after, c.file_before ? before : "");
      EXPECT_EQ(exists(f), c.file_before);
    }
  }
}

TEST_F(MobaseChannelFileTest, RecordsBeyondTheEndReadAsZerosAndPutsGrowWithZeroGaps) {
  const int32_t ch = MEM_OpenChannel("scratch", 0, 8);
  ASSERT_GT(ch, 0);
  Rec r{-1, -1};
  EXPECT_EQ(MEM_Get(ch, 5, &r), 0);
  EXPECT_EQ(r.a, 0);
  EXPECT_EQ(r.b, 0);
  const Rec four{4, 44};
  ASSERT_EQ(MEM_Put(ch, 4, &four), 0);
  EXPECT_EQ(MEM_Records(ch), 4);
  for (int32_t k = 1; k <= 3; ++k) {
    Rec g{-1, -1};
    MEM_Get(ch, k, &g);
    EXPECT_EQ(g.a, 0);
    EXPECT_EQ(g.b, 0);
  }
  // A cut keeps the first records; growing again gives zeros, not what was cut.
  ASSERT_EQ(MEM_ReSizeChannel(ch, 2), 0);
  EXPECT_EQ(MEM_Records(ch), 2);
  ASSERT_EQ(MEM_ReSizeChannel(ch, 4), 0);
  Rec g{-1, -1};
  MEM_Get(ch, 4, &g);
  EXPECT_EQ(g.a, 0);
  EXPECT_EQ(MEM_Get(ch, 0, &g), -1);
  EXPECT_EQ(MEM_Put(ch, 0, &g), -1);
  // A put of what a record holds is no change.
  const int32_t f = MEM_OpenChannel(path("same").c_str(), 1, 8);
  ASSERT_EQ(MEM_Put(f, 1, &four), 0);
  ASSERT_EQ(MEM_SaveChannel(f, nullptr, 4), 0);
  EXPECT_EQ(MEM_ChannelChanged(f), 0);
  ASSERT_EQ(MEM_Put(f, 1, &four), 0);
  EXPECT_EQ(MEM_ChannelChanged(f), 0);
  MEM_CloseChannel(f, 2);
  MEM_CloseChannel(ch, 2);
}

TEST_F(MobaseChannelFileTest, AFileThatIsNoWholeNumberOfRecordsIsRefused) {
  const std::string f = path("short");
  put_bytes(f, std::string(13, 'x'));
  EXPECT_EQ(MEM_OpenChannel(f.c_str(), 2, 8), -1);
  EXPECT_NE(mescauseGet().find("13 bytes is no whole number of 8-byte records"), std::string::npos);
  EXPECT_EQ(MEM_OpenChannel(f.c_str(), 2, 6), -1);  // records are whole words
}

TEST_F(MobaseChannelFileTest, SaveElsewhereKeepsTheChangesAndTheOwnFileKeepsItsAccessBits) {
  const std::string own = path("own"), other = path("other");
  put_bytes(own, std::string(8, '\1'));
  ::chmod(own.c_str(), 0640);
  const int32_t ch = MEM_OpenChannel(own.c_str(), 3, 8);
  ASSERT_GT(ch, 0);
  const Rec r{1, 2};
  MEM_Put(ch, 1, &r);
  ASSERT_EQ(MEM_SaveChannel(ch, other.c_str(), 1), 0);
  EXPECT_EQ(bytes_of(other), std::string(reinterpret_cast<const char*>(&r), 8));
  EXPECT_EQ(bytes_of(own), std::string(8, '\1'));
  EXPECT_EQ(MEM_ChannelChanged(ch), 1);
  ASSERT_EQ(MEM_SaveChannel(ch, "", 4), 0);
  EXPECT_EQ(MEM_ChannelChanged(ch), 0);
  struct stat st;
  ASSERT_EQ(::stat(own.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  EXPECT_EQ(MEM_SaveChannel(ch, "", 2), -1);  // save modes are 1 and 4
  // Tied to another file, the channel's changes count as saved there.
  MEM_Put(ch, 2, &r);
  ASSERT_EQ(MEM_SetChannelFile(ch, other.c_str()), 0);
  EXPECT_EQ(MEM_ChannelPath(ch), other);
  EXPECT_EQ(MEM_ChannelChanged(ch), 0);
  MEM_CloseChannel(ch, 3);
  EXPECT_EQ(bytes_of(other).size(), 8u);
}

TEST_F(MobaseChannelFileTest, AFailedSaveLeavesTheFileAsItWas) {
  const std::string f = path("kept");
  put_bytes(f, "old-old-");
  for (const char* fault : {"write:1", "write:2", "rename:1"}) {
    SCOPED_TRACE(fault);
    const int rc = in_child(fault, "close-update", f);
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(bytes_of(f), "old-old-");
  }
  // No temporary is left beside the file.
  int entries = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir)) entries += e.path().filename() != "kept";
  EXPECT_EQ(entries, 0);
}

TEST_F(MobaseChannelFileTest, RecordFileRecordsAsChannelsAndBits) {
  const std::string f = path("vr");
  const int32_t u = VcreatC(f.c_str(), 0x12345678);
  ASSERT_GT(u, 0);
  const int32_t words[3] = {10, 20, 30};
  ASSERT_EQ(VwritrC(u, 2, words, 3), 0);
  const int32_t ch = MEM_OpenVrecord(u, 2, 4, 3);
  ASSERT_GT(ch, 0);
  EXPECT_EQ(MEM_Records(ch), 3);
  int32_t w = 0;
  MEM_Get(ch, 3, &w);
  EXPECT_EQ(w, 30);
  w = 31;
  MEM_Put(ch, 4, &w);
  ASSERT_EQ(MEM_SaveVrecord(ch), 0);
  int32_t back[8];
  EXPECT_EQ(VreadrC(u, 2, back, 8), 4);
  EXPECT_EQ(back[3], 31);
  EXPECT_EQ(VrlenC(u, 2), 4);
  EXPECT_EQ(VrlenC(u, 1), 0);   // a gap: an empty record
  EXPECT_EQ(VrlenC(u, 5), -2);
  ASSERT_EQ(VwritrC(u, 3, words, 3), 0);
  EXPECT_EQ(MEM_OpenVrecord(u, 3, 8, 2), -1);  // three words are no whole number of 8-byte units
  EXPECT_EQ(MEM_OpenVrecord(u, 9, 4, 2), -1);  // no record 9
  const int32_t ro = MEM_OpenVrecord(u, 2, 4, 2);
  ASSERT_GT(ro, 0);
  EXPECT_EQ(MEM_SaveVrecord(ro), -1);  // read only
  MEM_CloseChannel(ro, 2);
  MEM_CloseChannel(ch, 2);
  EXPECT_EQ(VcloseC(u), 0);

  // Bits: bit n is bit (n - 1) % 32 of word (n - 1) / 32 + 1.
  const int32_t bits = MEM_OpenChannel("bits", 0, 4);
  EXPECT_EQ(MEM_GetBit(bits, 70), 0);
  ASSERT_EQ(MEM_SetBit(bits, 33), 0);
  ASSERT_EQ(MEM_SetBit(bits, 1), 0);
  EXPECT_EQ(MEM_GetBit(bits, 33), 1);
  EXPECT_EQ(MEM_GetBit(bits, 34), 0);
  uint32_t word = 0;
  MEM_Get(bits, 2, &word);
  EXPECT_EQ(word, 1u);
  ASSERT_EQ(MEM_ReSetBit(bits, 33), 0);
  EXPECT_EQ(MEM_GetBit(bits, 33), 0);
  EXPECT_EQ(MEM_GetBit(bits, 0), -1);
  EXPECT_EQ(MEM_SetBit(MEM_OpenChannel("wide", 0, 8), 1), -1);  // bits live in 4-byte records
  MEM_CloseChannel(bits, 2);
}

TEST_F(MobaseChannelFileTest, RecordFilesCarryTheirOwnersMagicNumber) {
  const std::string f = path("magic");
  int32_t u = VcreatC(f.c_str(), 0x4B534D54);
  ASSERT_GT(u, 0);
  EXPECT_EQ(VheadrC(u), 0x4B534D54);
  ASSERT_EQ(VcloseC(u), 0);
  // Header bytes: "MVRF", version 1, the magic, a reserved word.
  EXPECT_EQ(bytes_of(f), std::string("MVRF\1\0\0\0TMSK\0\0\0\0", 16));
  EXPECT_EQ(VopenC(f.c_str(), 0x11111111, 1), -1);
  EXPECT_NE(mescauseGet().find(f), std::string::npos);
  u = VopenC(f.c_str(), 0, 2);  // any magic
  ASSERT_GT(u, 0);
  ASSERT_EQ(VheadwC(u, 7), 0);
  VcloseC(u);
  u = VopenC(f.c_str(), 7, 1);
  ASSERT_GT(u, 0);
  EXPECT_EQ(VheadwC(u, 8), -1);  // read only
  EXPECT_EQ(VwritrC(u, 1, &u, 1), -1);
  VcloseC(u);
  EXPECT_EQ(VexistC(f.c_str()), 1);
  put_bytes(path("plain"), "not a record file");
  EXPECT_EQ(VexistC(path("plain").c_str()), 0);
  EXPECT_EQ(VexistC(path("none").c_str()), 0);
  // A failed write shows at the close.
  const int rc = in_child("write:2", "vclose", path("failing"));
  EXPECT_EQ(rc, 0);
}

TEST_F(MobaseChannelFileTest, OwnersHeaderAndBitSetRecords) {
  const std::string f = path("scheme");
  int32_t u = VcreatC(f.c_str(), 696969);
  ASSERT_GT(u, 0);
  int32_t head[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, back[10] = {};
  EXPECT_EQ(VheadrC(u, back, 10), 0);  // none written yet
  ASSERT_EQ(VheadwC(u, head, 10), 0);
  head[9] = 99;
  ASSERT_EQ(VheadwC(u, head, 10), 0);  // rewritten in place
  EXPECT_EQ(VheadwC(u, head, 65), -1);
  // A bit set as a record: bits 1, 32, 33 and 100.
  int32_t set = 0, st = 0;
  BITCRE(set, st);
  for (int32_t n : {1, 32, 33, 100}) BITSET(set, n, 1);
  ASSERT_EQ(bitwtrC(u, 1, set), 0);
  EXPECT_EQ(VrlenC(u, 1), 4);  // words up to the highest bit
  BITCLS(set);
  EXPECT_EQ(bitwtrC(u, 2, set), -1);  // a closed set
  ASSERT_EQ(VcloseC(u), 0);
  u = VopenC(f.c_str(), 696969, 1);
  ASSERT_GT(u, 0);
  EXPECT_EQ(VheadrC(u), 696969);
  ASSERT_EQ(VheadrC(u, back, 10), 10);
  EXPECT_EQ(back[0], 1);
  EXPECT_EQ(back[9], 99);
  EXPECT_EQ(VheadrC(u, back, 9), -1);  // longer than the area
  EXPECT_EQ(VnrecC(u), 1);  // the header is no record
  const int32_t read = bitrdrC(u, 1);
  ASSERT_GT(read, 0);
  int32_t n = 0, seen = 0;
  for (BITNXT(read, 1, n); n != 0; BITNXT(read, n + 1, n)) seen = seen * 1000 + n;
  EXPECT_EQ(seen, 1032033100);
  EXPECT_EQ(BITMAX(read), 100);
  BITCLS(read);
  EXPECT_EQ(bitrdrC(u, 5), -1);  // no such record
  VcloseC(u);
  // A header entry too long for an owner's header is a damaged file.
  std::string b = bytes_of(f);
  const size_t at = b.find(std::string("\xff\xff\xff\xff\x0a\0\0\0", 8));
  ASSERT_NE(at, std::string::npos);
  b[at + 4] = 65;
  put_bytes(f, b);
  EXPECT_EQ(VopenC(f.c_str(), 0, 1), -1);
}

TEST(MobaseByteOrderTest, BigEndianBytes) {
  struct Case {
    const char* name;
    std::function<std::string()> convert;
    std::string bytes;
  };
  auto bytes = [](const void* p, size_t n) { return std::string(static_cast<const char*>(p), n); };
  const Case cases[] = {
      {"SWI4NB", [&] { int32_t v[2] = {1, -2}; SWI4NB(v, 2); return bytes(v, 8); },
       std::string("\0\0\0\1\xff\xff\xff\xfe", 8)},
      {"SWI2BN", [&] { int16_t v = 0x0102; SWI2BN(&v, 1); return bytes(&v, 2); }, std::string("\x01\x02", 2)},
      {"SWR4NB", [&] { float v = 1.5f; SWR4NB(&v, 1); return bytes(&v, 4); }, std::string("\x3f\xc0\0\0", 4)},
      {"SWR4NG heights", [&] { float v = -3.40282347e38f; SWR4NG(&v, 1); return bytes(&v, 4); },
       std::string("\xff\x7f\xff\xff", 4)},
      {"SWD8NB", [&] { double v = 1.0; SWD8NB(&v, 1); return bytes(&v, 8); }, std::string("\x3f\xf0\0\0\0\0\0\0", 8)},
      {"n 0 leaves it", [&] { int32_t v = 1; SWI4NB(&v, 0); return bytes(&v, 4); }, std::string("\1\0\0\0", 4)},
  };
  for (const Case& c : cases) EXPECT_EQ(c.convert(), c.bytes) << c.name;
  float z = 123.25f;
  SWR4NG(&z, 1);
  SWR4GN(&z, 1);
  EXPECT_EQ(z, 123.25f);
  double d = -2.5;
  SWD8NB(&d, 1);
  SWD8BN(&d, 1);
  EXPECT_EQ(d, -2.5);
}

TEST_F(MobaseChannelFileTest, ADirectoryPutInPlaceReplacesTheOldOneWhole) {
  const std::string place = path("tin");
  auto fresh = [&](const char* content) {
    const std::string t = BASE_MakeTempDir(dir, "tin");
    put_bytes(t + "/f", content);
    return t;
  };
  std::string t = fresh("one");
  ASSERT_EQ(BASE_PutDirInPlace(t, place), 0);
  EXPECT_EQ(bytes_of(place + "/f"), "one");
  EXPECT_FALSE(exists(t));
  t = fresh("two");
  ASSERT_EQ(BASE_PutDirInPlace(t, place), 0);
  EXPECT_EQ(bytes_of(place + "/f"), "two");
  EXPECT_FALSE(exists(t));
  // A failed move leaves both where they were.
  t = fresh("three");
  const int rc = in_child("rename:1", "putdir", t + "|" + place);
  EXPECT_EQ(rc, 0);
  EXPECT_EQ(bytes_of(place + "/f"), "two");
  EXPECT_EQ(bytes_of(t + "/f"), "three");
}

}  // namespace
