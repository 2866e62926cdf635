// The feature library's slot table and its session state blocks on the stream.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "mobase/stream.h"
#include "mofeat/feat.h"

namespace {

// Takes the four characters as they lie in memory, so the word compares equal to a tag read from
// the file whatever the byte order of the machine.
int32_t tag(const char* t) {
  int32_t w;
  std::memcpy(&w, t, 4);
  return w;
}

// Each test has its own directory with a single stream file, which it fills with raw words or lets
// the senders write.
class MofeatStream : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/mofeat_test.XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    // mkdtemp replaces the X characters in place, so the name can be copied only after the call.
    dir_ = tmpl;
    file_ = dir_ + "/s.arg";
    // The session state belongs to the process, not to the fixture; the reset keeps one test from
    // starting with what another received.
    MIXINT();
  }
  void TearDown() override {
    // The file has to go first, since rmdir removes only an empty directory.
    std::remove(file_.c_str());
    rmdir(dir_.c_str());
  }
  void write_words(const std::vector<int32_t>& w) {
    std::ofstream out(file_, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(w.data()), static_cast<std::streamsize>(w.size() * 4));
  }
  // Bytes after the last full word are dropped.
  std::vector<int32_t> read_words() {
    std::ifstream in(file_, std::ios::binary);
    std::string b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<int32_t> w(b.size() / 4);
    std::memcpy(w.data(), b.data(), w.size() * 4);
    return w;
  }
  void open_for_reading() {
    int32_t st = 1;
    SSETFIL(Fstr(file_));
    SOPEN(st);
    ASSERT_EQ(st, 0);
  }
  // The three blocks as their senders write them now.
  std::vector<int32_t> sent() {
    SSETFIL(Fstr(file_));
    SCREAT();
    RELSND();
    CSND();
    ISPSND();
    SCLOSE();
    // The file is read back only after SCLOSE has finished it.
    return read_words();
  }
  std::string dir_, file_;
};

TEST_F(MofeatStream, InitialBlocks) {
  // A block is a tag, a count and that many words: REL1 has one, CPR1 two and ISP1 none.
  EXPECT_EQ(sent(), (std::vector<int32_t>{tag("REL1"), 1, 0, tag("CPR1"), 2, 1, 0, tag("ISP1"), 0}));
}

TEST_F(MofeatStream, ReceivedStateIsSentBackAndMixintResetsIt) {
  // The CPR1 words 2 and 1 both differ from the initial 1 and 0, so sending them back proves that
  // they were received.
  const std::vector<int32_t> blocks{tag("REL1"), 1, 0, tag("CPR1"), 2, 2, 1, tag("ISP1"), 0};
  write_words(blocks);
  open_for_reading();
  // The receivers run in the order of the blocks, as each one expects its own tag next.
  RELRCV();
  CRCV();
  ISPRCV();
  SCLOSE();
  EXPECT_EQ(sent(), blocks);
  MIXINT();
  EXPECT_EQ(sent(), (std::vector<int32_t>{tag("REL1"), 1, 0, tag("CPR1"), 2, 1, 0, tag("ISP1"), 0}));
}

struct BadCase {
  const char* name;
  void (*receiver)();
  std::vector<int32_t> words;
  const char* message;
};
// GoogleTest finds this overload by the parameter's type and prints the case's name instead of its
// raw bytes.
void PrintTo(const BadCase& c, std::ostream* os) { *os << c.name; }

class MofeatBadStream : public MofeatStream, public ::testing::WithParamInterface<BadCase> {};

// The receiver must end the process with code 1 itself. The exit with 0 is reached only if it
// returns, and then the expected code does not match.
TEST_P(MofeatBadStream, IsFatal) {
  const BadCase& c = GetParam();
  write_words(c.words);
  open_for_reading();
  // Messages go to standard output; the death test watches standard error.
  EXPECT_EXIT(
      {
        dup2(2, 1);
        c.receiver();
        std::exit(0);
      },
      ::testing::ExitedWithCode(1), c.message);
}

// No words at all: the file exists but is empty, so even the tag is missing.
const std::vector<int32_t> kNone;

INSTANTIATE_TEST_SUITE_P(
    Receivers, MofeatBadStream,
    ::testing::Values(
        BadCase{"RelEmpty", RELRCV, kNone, "End of SFILE \\(RELRCV\\)"},
        BadCase{"RelWrongTag", RELRCV, {tag("CPR1"), 1, 0}, "End of SFILE \\(RELRCV\\)"},
        BadCase{"RelCountTooLarge", RELRCV, {tag("REL1"), 2, 0, 0}, "End of SFILE \\(RELRCV\\)"},
        BadCase{"RelCountTooSmall", RELRCV, {tag("REL1"), 0}, "End of SFILE \\(RELRCV\\)"},
        BadCase{"RelCut", RELRCV, {tag("REL1"), 1}, "End of SFILE \\(RELRCV\\)"},
        BadCase{"RelUnknownRelates", RELRCV, {tag("REL1"), 1, 3}, "End of SFILE \\(RELRCV\\)"},
        BadCase{"CEmpty", CRCV, kNone, "End of SFILE \\(CRCV\\)"},
        BadCase{"CHeadOnly", CRCV, {tag("CPR1")}, "End of SFILE \\(CRCV\\)"},
        BadCase{"CCut", CRCV, {tag("CPR1"), 2, 1}, "End of SFILE \\(CRCV\\)"},
        BadCase{"CNegativeCount", CRCV, {tag("CPR1"), -1}, "End of SFILE \\(CRCV\\)"},
        BadCase{"CBadPrecision", CRCV, {tag("CPR1"), 2, 3, 0}, "End of SFILE \\(CRCV\\)"},
        BadCase{"CNewAsInputs", CRCV, {tag("CPR1"), 2, 0, 0}, "End of SFILE \\(CRCV\\)"},
        BadCase{"IspEmpty", ISPRCV, kNone, "End of SFILE \\(ISPRCV\\)"},
        BadCase{"IspWrongTag", ISPRCV, {tag("REL1"), 0}, "End of SFILE \\(ISPRCV\\)"},
        BadCase{"IspCountTooLarge", ISPRCV, {tag("ISP1"), 1, 0}, "End of SFILE \\(ISPRCV\\)"}),
    [](const ::testing::TestParamInfo<BadCase>& i) { return std::string(i.param.name); });

void slot_a() {}
void slot_b() {}

TEST(MofeatSlots, CallEntryFillsOnlyTheFeatureTable) {
  // 1 and 64 are the two ends of the valid range.
  for (int32_t s : {1, 5, 64}) {
    CALL_SetCall(FEAT_Call(s, slot_routine(&slot_a)));
    EXPECT_EQ(FEAT_Slot(s), slot_routine(&slot_a)) << s;
  }
  // A second entry for a filled slot replaces the first.
  CALL_SetCall(FEAT_Call(5, slot_routine(&slot_b)));
  EXPECT_EQ(FEAT_Slot(5), slot_routine(&slot_b));
  // The base table's slot of the same number is untouched.
  EXPECT_EQ(BASE_Slot(5), nullptr);
  // Out of range: ignored, and read as empty.
  for (int32_t s : {0, -1, 65, 1000}) {
    CALL_SetCall(FEAT_Call(s, slot_routine(&slot_a)));
    EXPECT_EQ(FEAT_Slot(s), nullptr) << s;
  }
  // Slot 2 was not set in this test; filling 1 and 5 leaves it empty.
  EXPECT_EQ(FEAT_Slot(2), nullptr);
}

TEST(MofeatLife, InitAndEndGiveStatusZero) {
  // The start value 7 makes sure that the call writes the status.
  int32_t st = 7;
  FEATINIT(st);
  EXPECT_EQ(st, 0);
  st = 7;
  FEATEND(st);
  EXPECT_EQ(st, 0);
}

}  // namespace
