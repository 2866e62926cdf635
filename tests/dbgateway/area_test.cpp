// The area's layout and its checked readers: replies and connect requests read within their
// fields, passwords masked, and every address, count and array of a table channel checked
// against the channel.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "dbgateway/area.h"

namespace {

struct AreaFixture : ::testing::Test {
  std::vector<uint8_t> bytes = std::vector<uint8_t>(csa::kAreaSize, 0);
  CsaArea a{bytes.data(), bytes.size()};
};

TEST(GatewayArea, LayoutOffsets) {
  EXPECT_EQ(csa::channel_record(4) + csa::kChannelSize, 8220u);
  EXPECT_EQ(csa::table_channel(9) + csa::kTableSize, csa::kAreaSize);
  EXPECT_EQ(csa::kCallbackRequest + csa::kConnectRequestSize, 2240u);
  EXPECT_EQ(csa::kChannelRequest + csa::kConnectRequestSize, csa::kChannelSize);
  EXPECT_EQ(csa::kStatementRoom, 32680u);
}

TEST_F(AreaFixture, LittleEndianFieldsAndTextsWithinTheirRoom) {
  a.put_i32(0, -2);
  EXPECT_EQ(bytes[0], 0xfe);
  EXPECT_EQ(bytes[3], 0xff);
  a.put_i16(10, 0x1234);
  EXPECT_EQ(bytes[10], 0x34);
  EXPECT_EQ(a.i16(10), 0x1234);
  // A reply's message without its NUL is read to its room's end less one.
  a.put_i32(csa::kReply, -7);
  std::memset(bytes.data() + csa::kReplyMessage, 'm', csa::kMessageSize);
  CsaReply r = csa::read_reply(a);
  EXPECT_EQ(r.status, -7);
  EXPECT_EQ(std::strlen(r.message), csa::kMessageSize - 1);
  // Every field of a connect request likewise.
  const size_t rec = csa::channel_record(2) + csa::kChannelRequest;
  std::memset(bytes.data() + rec, 'x', csa::kConnectRequestSize);
  CsaConnectRequest q = csa::read_connect_request(a, rec);
  EXPECT_EQ(q.name.size(), 31u);
  EXPECT_EQ(q.path.size(), 127u);
  EXPECT_EQ(q.text.size(), 1023u);
  csa::write_connect_request(a, rec, {"db", "/bin/srv", "f\n"});
  q = csa::read_connect_request(a, rec);
  EXPECT_EQ(q.name, "db");
  EXPECT_EQ(q.path, "/bin/srv");
  EXPECT_EQ(q.text, "f\n");
  EXPECT_EQ(bytes[rec + 31], 0) << "the rest of a field is cleared";
}

TEST(GatewayArea, PasswordsMasked) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"db.sqlite\n", "db.sqlite\n"},
      {"password=secret\n", "password=********\n"},
      {"host=h PASSWORD=s3 user=u\n", "host=h PASSWORD=******** user=u\n"},
      {"password='a b c' x=1", "password=******** x=1"},
      {"password='it\\'s' y", "password=******** y"},
      {"password=", "password=********"},
      {"mypassword=keep", "mypassword=keep"},
      {"a\npassword=b\nc", "a\npassword=********\nc"},
      {"host=h password = 'x y' user=u", "host=h password = ******** user=u"},
      // The URI forms: the user information and the query's parameter.
      {"postgresql://user:secret@db.example/sales\n", "postgresql://user:********@db.example/sales\n"},
      {"postgres://u:p%40ss@h:5432/d?sslmode=require", "postgres://u:********@h:5432/d?sslmode=require"},
      {"postgresql://user@h/d", "postgresql://user@h/d"},
      {"postgresql://h:5432/d", "postgresql://h:5432/d"},
      {"postgresql:///d?host=/tmp&password=secret&user=x", "postgresql:///d?host=/tmp&password=********&user=x"},
      {"postgresql:///d?password=secret", "postgresql:///d?password=********"},
      {"postgresql:///d?user=a&PASSWORD=b c", "postgresql:///d?user=a&PASSWORD=******** c"},
      {"postgresql:///d?passwordx=keep", "postgresql:///d?passwordx=keep"},
  };
  for (const Case& c : cases) EXPECT_EQ(csa::mask_passwords(c.in), c.out) << c.in;
}

// A column block at channel offset 256 with three columns: INTEGER, a nullable DOUBLE and
// CHAR(12), arrays for `rows` rows after the descriptors.
void put_block(const CsaArea& a, int t, uint32_t base, int rows) {
  const size_t lo = csa::table_channel(t), block = lo + 256;
  a.put_i32(lo + csa::kTcColumns, static_cast<int32_t>(base + block));
  a.put_i16(block, 3);
  a.put_i16(block + 2, 3);
  size_t data = block + 8 + 52 * 3;
  const struct {
    const char* name;
    int16_t type, width;
    size_t element;
  } cols[] = {{"a", 8, 4, 4}, {"b", -6, 8, 8}, {"c", 9, 13, 13}};
  for (int j = 0; j < 3; ++j) {
    const size_t d = block + 8 + 52 * j;
    a.put_text(d, 32, cols[j].name);
    a.put_i16(d + 32, cols[j].type);
    a.put_i16(d + 34, cols[j].width);
    a.put_i32(d + 36, static_cast<int32_t>(base + data));
    data += cols[j].element * static_cast<size_t>(rows);
    if (cols[j].type < 0) {
      a.put_i32(d + 40, static_cast<int32_t>(base + data));
      data += 2 * static_cast<size_t>(rows);
    }
  }
}

TEST_F(AreaFixture, ColumnBlocksCheckedAgainstTheirChannel) {
  const int t = 3;
  const size_t lo = csa::table_channel(t);
  for (uint32_t base : {0u, 0x20000000u}) {
    put_block(a, t, base, 10);
    csa::ColumnBlock b;
    std::string why;
    ASSERT_EQ(csa::read_column_block(a, t, base, a.u32(lo + csa::kTcColumns), 10, b, why), 0) << why;
    ASSERT_EQ(b.cols.size(), 3u);
    EXPECT_EQ(b.cols[0].name, "a");
    EXPECT_EQ(b.cols[0].data, lo + 256 + 8 + 156);
    EXPECT_EQ(b.cols[1].element, 8u);
    EXPECT_TRUE(b.cols[1].nullable());
    EXPECT_EQ(b.cols[1].nulls, b.cols[1].data + 80);
    EXPECT_EQ(b.cols[2].element, 13u);
  }
  struct Case {
    const char* what;
    int rows;
    size_t field;     // channel offset written (0: none)
    int32_t value;
    int16_t value16;
    bool wide;
    const char* why;
  } cases[] = {
      {"block in another channel", 10, csa::kTcColumns, static_cast<int32_t>(csa::table_channel(4) + 256), 0, true,
       "column block lies outside"},
      {"block below the base", 10, csa::kTcColumns, 8, 0, true, "column block lies outside"},
      {"rows beyond the channel", 3000, 0, 0, 0, true, "data of column 3 lies outside table channel 3"},
      {"descriptors beyond the channel", 10, 256, 0, 700, false, "descriptors lie outside"},
      {"negative count", 10, 256, 0, -1, false, "counts -1 descriptors"},
      {"more columns than descriptors", 10, 258, 0, 4, false, "counts 3 descriptors for 4 columns"},
      {"type code 0", 10, 256 + 8 + 32, 0, 0, false, "has the type code 0"},
      {"type code 18", 10, 256 + 8 + 32, 0, 18, false, "has the type code 18"},
      {"text of width 0", 10, 256 + 8 + 104 + 34, 0, 0, false, "has the width 0"},
      {"date of width 4", 10, 256 + 8 + 32, 0, 1, false, "has the width 4 for type 1"},
      {"data array outside", 10, 256 + 8 + 36, static_cast<int32_t>(csa::table_channel(3) + 32760), 0, true,
       "data of column 1 lies outside"},
      {"null array outside", 10, 256 + 8 + 52 + 40, 100, 0, true, "null indicators of column 2"},
  };
  for (const Case& c : cases) {
    std::fill(bytes.begin() + static_cast<long>(lo), bytes.begin() + static_cast<long>(lo + csa::kTableSize), 0);
    put_block(a, t, 0, 10);
    if (c.field != 0) {
      if (c.wide) a.put_i32(lo + c.field, c.value);
      else a.put_i16(lo + c.field, c.value16);
    }
    csa::ColumnBlock b;
    std::string why;
    EXPECT_EQ(csa::read_column_block(a, t, 0, a.u32(lo + csa::kTcColumns), c.rows, b, why), -1) << c.what;
    EXPECT_NE(why.find(c.why), std::string::npos) << c.what << ": " << why;
  }
  // Type 11 has no elements: its array is never looked at.
  std::fill(bytes.begin() + static_cast<long>(lo), bytes.begin() + static_cast<long>(lo + csa::kTableSize), 0);
  put_block(a, t, 0, 10);
  a.put_i16(lo + 256 + 8 + 32, 11);
  a.put_i32(lo + 256 + 8 + 36, 1);
  csa::ColumnBlock b;
  std::string why;
  EXPECT_EQ(csa::read_column_block(a, t, 0, a.u32(lo + csa::kTcColumns), 10, b, why), 0) << why;
}

TEST_F(AreaFixture, BlobTablesAndRowCounts) {
  const int t = 9;
  const size_t lo = csa::table_channel(t);
  a.put_i16(lo + 1000, 2);
  a.put_i16(lo + 1002, 1);
  a.put_i16(lo + 1006, 4);
  a.put_text(lo + 1010, 132, "/d\nb\ntxb\n");
  csa::BlobTable bt;
  std::string why;
  ASSERT_EQ(csa::read_blob_table(a, t, 0, static_cast<uint32_t>(lo + 1000), bt, why), 0) << why;
  ASSERT_EQ(bt.entries.size(), 2u);
  EXPECT_EQ(bt.has_blobs, 1);
  EXPECT_EQ(bt.entries[0].column, 4);
  EXPECT_EQ(bt.entries[0].locator, "/d\nb\ntxb\n");
  a.put_i16(lo + 1000, 300);
  EXPECT_EQ(csa::read_blob_table(a, t, 0, static_cast<uint32_t>(lo + 1000), bt, why), -1);
  EXPECT_EQ(csa::read_blob_table(a, t, 0, static_cast<uint32_t>(lo + csa::kTableSize - 4), bt, why), -1);

  int count = 0, current = 0;
  a.put_i16(lo + csa::kTcRowCount, 5);
  a.put_i16(lo + csa::kTcCurrentRow, 5);
  EXPECT_EQ(csa::read_rows(a, t, count, current, why), 0);
  a.put_i16(lo + csa::kTcCurrentRow, 6);
  EXPECT_EQ(csa::read_rows(a, t, count, current, why), -1);
  a.put_i16(lo + csa::kTcRowCount, -1);
  EXPECT_EQ(csa::read_rows(a, t, count, current, why), -1);
}

TEST(GatewayArea, ElementSizes) {
  struct Case {
    int type, width;
    size_t size;
  } cases[] = {{1, 8, 8}, {-1, 8, 8}, {1, 9, 0}, {2, 0x0702, 8}, {6, 0, 8},   {7, 0, 4},   {-8, 2, 4},
               {17, 0, 4}, {9, 21, 21}, {10, 0, 0}, {11, 20, 0}, {12, 132, 132}, {16, 27, 27}, {18, 4, 0}};
  for (const Case& c : cases) EXPECT_EQ(csa::element_size(c.type, c.width), c.size) << c.type << " " << c.width;
}

}  // namespace
