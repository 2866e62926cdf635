// The session grid settings: their block on the stream, the getters and the setters.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "mobase/stream.h"
#include "mogridio/grdset.h"

namespace {

// Checks the window, cell size and mask that the library keeps for the whole process, through the
// GRDSET setters, the getters, and GRDSND and GRDRCV, which carry them over a stream. The fixture
// backs the stream with a file, so a test can compare the exact words sent or feed in damaged
// ones. block builds the expected words independently of the library, and seen collects the
// current settings. Since the settings outlive a test, they are cleared before and after each one.
int32_t tag(const char* t) {
  int32_t w;
  std::memcpy(&w, t, 4);
  return w;
}

// Splits the double's eight bytes over two words in memory order, without converting the value.
void put_double(std::vector<int32_t>& w, double d) {
  int32_t two[2];
  std::memcpy(two, &d, 8);
  w.push_back(two[0]);
  w.push_back(two[1]);
}

// A settings block as it stands on the stream.
std::vector<int32_t> block(double x0, double y0, double x1, double y1, double cell, const std::string& mask) {
  // 42 is the number of words after this one: five doubles make 10 and the 128-character mask
  // makes 32. The whole block is 44 words.
  std::vector<int32_t> w{tag("GRD1"), 42};
  for (double d : {x0, y0, x1, y1, cell}) put_double(w, d);
  char m[128];
  std::memset(m, ' ', sizeof m);
  // The mask is padded with blanks and has no terminator. It must not be longer than 128
  // characters, or this copy runs past the field.
  std::memcpy(m, mask.data(), mask.size());
  for (int i = 0; i < 32; ++i) {
    int32_t v;
    std::memcpy(&v, m + 4 * i, 4);
    w.push_back(v);
  }
  return w;
}

struct Seen {
  double window[4];
  double cell;
  std::string mask;
};

Seen seen() {
  Seen s{};
  GRDWND(s.window);
  GRDCSZ(s.cell);
  // Larger than the longest mask of 128 characters plus its terminator, so the mask is never cut
  // here.
  char m[200];
  getmskC(m, sizeof m);
  s.mask = m;
  return s;
}

class MogridioSettings : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the final name into this array, so it cannot be a string literal.
    char tmpl[] = "/tmp/mogridio_test.XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    file_ = dir_ + "/s.arg";
    GRDSETCLR();
  }
  void TearDown() override {
    // The file goes first because rmdir removes only an empty directory.
    std::remove(file_.c_str());
    rmdir(dir_.c_str());
    GRDSETCLR();
  }
  void write_words(const std::vector<int32_t>& w) {
    std::ofstream out(file_, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(w.data()), static_cast<std::streamsize>(w.size() * 4));
  }
  std::vector<int32_t> read_words() {
    std::ifstream in(file_, std::ios::binary);
    std::string b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Whole words only: up to three odd bytes at the end of the file are dropped.
    std::vector<int32_t> w(b.size() / 4);
    std::memcpy(w.data(), b.data(), w.size() * 4);
    return w;
  }
  // Puts the words in the file, opens it as the stream and returns the status GRDRCV gives. The
  // file name must be set before SOPEN, and the status starts at 99 so that a call that leaves it
  // alone does not pass for success.
  int32_t receive(const std::vector<int32_t>& w) {
    write_words(w);
    int32_t st = 1;
    SSETFIL(Fstr(file_));
    SOPEN(st);
    EXPECT_EQ(st, 0);
    int32_t status = 99;
    GRDRCV(status);
    SCLOSE();
    return status;
  }
  std::vector<int32_t> send() {
    SSETFIL(Fstr(file_));
    SCREAT();
    GRDSND();
    // The stream is closed before the file is read back, so that the words sent are in it.
    SCLOSE();
    return read_words();
  }
  std::string dir_, file_;
};

TEST_F(MogridioSettings, InitialSettingsHaveNoWindowCellOrMask) {
  Seen s = seen();
  // The cleared window is all zeros, and a box without width or height does not count as a window.
  EXPECT_LT(ValidWindow(s.window), 0);
  EXPECT_EQ(s.cell, 0.0);
  EXPECT_EQ(s.mask, "");
  EXPECT_EQ(send(), block(0, 0, 0, 0, 0, ""));
}

TEST_F(MogridioSettings, SetSendReceive) {
  const double box[4] = {0, 0, 95, 50};
  int32_t st = -1;
  GRDSETWND(box, st);
  EXPECT_EQ(st, 0);
  GRDSETCSZ(10.0, st);
  EXPECT_EQ(st, 0);
  GRDSETMSK(Fstr("maskgrid"), st);
  EXPECT_EQ(st, 0);
  const std::vector<int32_t> sent = send();
  EXPECT_EQ(sent, block(0, 0, 95, 50, 10, "maskgrid"));

  // Clears the settings so that the values seen next can only have come from the block.
  GRDSETCLR();
  EXPECT_EQ(receive(sent), 0);
  Seen s = seen();
  EXPECT_EQ(std::vector<double>(s.window, s.window + 4), (std::vector<double>{0, 0, 95, 50}));
  EXPECT_GT(ValidWindow(s.window), 0);
  EXPECT_EQ(s.cell, 10.0);
  EXPECT_EQ(s.mask, "maskgrid");

  double w[4], c = 0;
  getwinC(w);
  getcszC(&c);
  EXPECT_EQ(w[2], 95.0);
  EXPECT_EQ(c, 10.0);
  // Exactly 12 characters with no room kept for a terminator: the 8 of the mask are followed by 4
  // blanks.
  char field[12];
  GRDMSK(Fstr(field, 12));
  EXPECT_EQ(std::string(field, 12), "maskgrid    ");
}

TEST_F(MogridioSettings, MaskIsCutToTheCallersCapacity) {
  int32_t st = -1;
  GRDSETMSK(Fstr("abcdefgh"), st);
  // Filled with x so that the terminator has to be written by the call: a capacity of 4 leaves
  // room for "abc" and the closing null, and the result is the 3 characters stored.
  char small[4] = {'x', 'x', 'x', 'x'};
  EXPECT_EQ(getmskC(small, 4), 3);
  EXPECT_STREQ(small, "abc");
  EXPECT_EQ(getmskC(nullptr, 4), 0);
}

TEST_F(MogridioSettings, SettersRefuseValuesThatCannotTravel) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const double good[4] = {1, 2, 3, 4};
  int32_t st = -1;
  // Valid settings go in first, so that the checks after the refusals can tell an unchanged value
  // from a cleared one.
  GRDSETWND(good, st);
  GRDSETCSZ(5.0, st);
  GRDSETMSK(Fstr("m"), st);
  const double bad_box[4] = {0, nan, 10, 10};
  GRDSETWND(bad_box, st);
  EXPECT_EQ(st, -1);
  GRDSETCSZ(inf, st);
  EXPECT_EQ(st, -1);
  GRDSETMSK(Fstr(std::string(129, 'm')), st);
  EXPECT_EQ(st, -1);
  Seen s = seen();
  EXPECT_EQ(s.window[1], 2.0);
  EXPECT_EQ(s.cell, 5.0);
  EXPECT_EQ(s.mask, "m");
  // 128 characters just fill the mask's field in the block; the 129 tried above do not fit.
  GRDSETMSK(Fstr(std::string(128, 'm')), st);
  EXPECT_EQ(st, 0);
}

TEST(MogridioValidWindow, Table) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // A window is valid when its right edge is greater than its left and its top greater than its
  // bottom. Negative coordinates are fine, while equal edges, swapped edges and NaN are not.
  struct Case {
    double w[4];
    bool valid;
  } cases[] = {
      {{0, 0, 95, 50}, true},   {{-10, -10, -5, -5}, true}, {{0, 0, 0, 50}, false},
      {{0, 0, 95, 0}, false},   {{10, 0, 5, 50}, false},    {{0, 60, 95, 50}, false},
      {{nan, 0, 95, 50}, false}, {{0, 0, 95, nan}, false},
  };
  for (const Case& c : cases) EXPECT_EQ(ValidWindow(c.w) > 0, c.valid) << c.w[0] << " " << c.w[2];
  EXPECT_LT(ValidWindow(nullptr), 0);
}

TEST_F(MogridioSettings, BadBlocksAreRefusedAndChangeNothing) {
  int32_t st = -1;
  const double box[4] = {1, 2, 3, 4};
  GRDSETWND(box, st);
  // The window and cell size differ from those in the blocks below, and the mask stays empty, so
  // anything taken from a refused block would show.
  GRDSETCSZ(7.0, st);
  const std::vector<int32_t> good = block(0, 0, 95, 50, 10, "m");
  std::vector<int32_t> wrong_tag = good;
  wrong_tag[0] = tag("GRD2");
  std::vector<int32_t> wrong_count = good;
  wrong_count[1] = 41;
  // Short by its last word only: window and cell size arrive whole, yet must not be applied
  // because the block is incomplete.
  std::vector<int32_t> cut(good.begin(), good.end() - 1);
  std::vector<int32_t> nan_cell = block(0, 0, 95, 50, std::numeric_limits<double>::quiet_NaN(), "m");
  std::vector<int32_t> inf_window = block(0, 0, std::numeric_limits<double>::infinity(), 50, 10, "m");
  for (const auto& words : {std::vector<int32_t>{}, std::vector<int32_t>{tag("GRD1")}, wrong_tag, wrong_count,
                            cut, nan_cell, inf_window}) {
    EXPECT_NE(receive(words), 0) << words.size();
    Seen s = seen();
    // 4 is the top edge set above, where the refused blocks carry 50; likewise the cell size stays
    // 7, not 10.
    EXPECT_EQ(s.window[3], 4.0);
    EXPECT_EQ(s.cell, 7.0);
    EXPECT_EQ(s.mask, "");
  }
  // A good block after the stream's other records is read from the current position.
  std::vector<int32_t> after{5};
  after.insert(after.end(), good.begin(), good.end());
  write_words(after);
  SSETFIL(Fstr(file_));
  SOPEN(st);
  int32_t one = 1, first = 0;
  // Takes the leading 5 off the stream, so that GRDRCV starts at the block's tag.
  SREAD(one, &first, st);
  GRDRCV(st);
  SCLOSE();
  EXPECT_EQ(st, 0);
  EXPECT_EQ(seen().cell, 10.0);
}

}  // namespace
