// ETAK records as units: the fixed-column numbers, shape lists, first lines, and the order
// the sort gives the records.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "brenik/brnsrt.h"
#include "brenik/etak.h"

namespace {

TEST(BrenikEtakReal, FormattedInputRules) {
  struct Case {
    const char* field;
    bool ok;
    double value;
  };
  const Case cases[] = {
      {" 122.500000", true, 122.5},     {"  122123456", true, 122.123456}, {"           ", true, 0},
      {"-12.5      ", true, -12.5},     {"      -37.1", true, -37.1},      {"     1.5E2 ", true, 150},
      {"    1.5D-1 ", true, 0.15},      {"      1.5+2", true, 150},        {"       15E1", true, 0.00015},
      {"         -0", true, 0},         {"       +.25", true, 0.25},       {"12 3.5     ", false, 0},
      {"   abc     ", false, 0},        {"   1.2.3   ", false, 0},         {"          +", false, 0},
      {"         1e", false, 0},        {"     1e999 ", false, 0},         {"          .", false, 0},
      {"        --1", false, 0},        {"     12.5x ", false, 0},         {"      1E+-2", false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field);
    double v = -1;
    ASSERT_EQ(std::strlen(c.field), 11u);
    EXPECT_EQ(etak_real(c.field, 11, 6, v), c.ok);
    if (c.ok) {
      EXPECT_DOUBLE_EQ(v, c.value);
    }
  }
}

// A 256-character line with texts placed at 1-based columns.
std::string line(std::initializer_list<std::pair<int, std::string>> parts) {
  std::string l(kEtakLine, ' ');
  for (auto& [col, text] : parts) l.replace(static_cast<size_t>(col - 1), text.size(), text);
  return l;
}

TEST(BrenikEtakShapes, ListEndsAtZeroX) {
  EtakLayout dime = etak_layout('X');
  double xy[22];
  int32_t n = -1;
  // The third point has x 0: two points; the fields after it are read all the same.
  std::string l = line({{1, "S 00000001"}, {14, " 122.330000  37.330000 122.340000  37.340000   0.000000  37.9"}});
  EXPECT_TRUE(etak_shapes(l.c_str(), dime, xy, n));
  EXPECT_EQ(n, 2);
  EXPECT_DOUBLE_EQ(xy[2], 122.34);
  std::string bad = l;
  bad.replace(14 - 1 + 22 * 5, 11, "    garbage");
  EXPECT_FALSE(etak_shapes(bad.c_str(), dime, xy, n));
  // All eleven points: the fields end at column 255.
  std::string full = line({{1, "S 00000001"}});
  for (int k = 0; k < 11; ++k) full.replace(static_cast<size_t>(13 + 22 * k), 22, "   1.000000   2.000000");
  EXPECT_TRUE(etak_shapes(full.c_str(), dime, xy, n));
  EXPECT_EQ(n, 11);
  EtakLayout old = etak_layout('C');
  EXPECT_TRUE(old.old);
  EXPECT_EQ(old.shape_col + 22 * 11 - 1, 253);
  EXPECT_EQ(dime.shape_col + 22 * 11 - 1, 255);
}

TEST(BrenikEtakLines, TextAndHeaders) {
  EXPECT_TRUE(etak_text("D 0001\tX", 8));
  EXPECT_FALSE(etak_text(std::string("D 00\0001", 6).c_str(), 6));
  EXPECT_FALSE(etak_text("D 00\x01", 5));
  EXPECT_TRUE(etak_text("ÉTAK", 5));
  EXPECT_TRUE(etak_data_like("D 000001", 8));
  EXPECT_TRUE(etak_data_like("L 00000009CITY", 14));
  EXPECT_FALSE(etak_data_like("HEADER  C", 9));
  EXPECT_FALSE(etak_data_like("DIMEHDR X", 9));
  EXPECT_FALSE(etak_data_like("D", 1));
}

// ---------------------------------------------------------------------------------------
// Sort order.

// A sort record: the type and key, and the sequence number in columns 257-264.
std::vector<int32_t> rec(const std::string& head, int seq) {
  std::string r(kEtakRecord, ' ');
  r.replace(0, head.size(), head);
  if (seq >= 0) {
    char s[16];
    std::snprintf(s, sizeof s, "%8d", seq);
    r.replace(kEtakLine, 8, s);
  }
  std::vector<int32_t> w(kEtakWords);
  std::memcpy(w.data(), r.data(), kEtakRecord);
  return w;
}

const std::vector<int32_t> kClosing = rec("Z 99999999", -1);

int32_t cmp(const std::vector<int32_t>& a, const std::vector<int32_t>& b) { return BRNCMP(a.data(), b.data()); }

// The closing record comes after every D, S and A record, whatever its key, in both argument
// orders, and before every landmark.
TEST(BrenikEtakOrder, ClosingRecordAfterEveryDataRecord) {
  brncmn.layout = etak_layout('C');
  for (const char* head : {"D 000001", "A 999999", "S 999999", "D ZZZZZZ", "A zzzzzz", "D 99999999"}) {
    SCOPED_TRACE(head);
    auto r = rec(head, 5);
    EXPECT_EQ(cmp(r, kClosing), -1);
    EXPECT_EQ(cmp(kClosing, r), 1);
  }
  brncmn.layout = etak_layout('X');
  auto high = rec("A 99999999", 3);
  EXPECT_EQ(cmp(high, kClosing), -1);
  EXPECT_EQ(cmp(kClosing, high), 1);
  auto land = rec("L 00000001", 9);
  EXPECT_EQ(cmp(land, kClosing), 1);
  EXPECT_EQ(cmp(kClosing, land), -1);
}

TEST(BrenikEtakOrder, KeyTypeSequenceAndLandmarksInFileOrder) {
  brncmn.layout = etak_layout('X');
  // Within a key: D before S before A; equal types by sequence; keys as text.
  EXPECT_EQ(cmp(rec("D 00000002", 9), rec("S 00000002", 1)), -1);
  EXPECT_EQ(cmp(rec("A 00000002", 1), rec("S 00000002", 9)), 1);
  EXPECT_EQ(cmp(rec("D 00000002", 4), rec("D 00000002", 3)), 1);
  EXPECT_EQ(cmp(rec("D 00000002", 3), rec("D 00000002", 4)), -1);
  EXPECT_EQ(cmp(rec("A 00000010", 1), rec("D 0000002 ", 2)), -1);
  // Landmarks after everything, among themselves by sequence (not by key).
  EXPECT_EQ(cmp(rec("L 00000001", 2), rec("A 99999999", 1)), 1);
  EXPECT_EQ(cmp(rec("L 00000009", 2), rec("L 00000001", 3)), -1);
  EXPECT_EQ(cmp(rec("L 00000001", 30), rec("L 00000009", 4)), 1);
  // The OLD layout compares 6 key characters only.
  brncmn.layout = etak_layout('C');
  EXPECT_EQ(cmp(rec("D 000001XX", 1), rec("D 000001AA", 2)), -1);
  EXPECT_EQ(cmp(rec("D 000001XX", 2), rec("D 000001AA", 1)), 1);
}

}  // namespace
