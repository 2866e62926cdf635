// The gateway's client without a server: the identifier grammar of the names it builds into
// statements, the table copy's statements (names, types, storage text) and what it refuses, and
// the QIRO items of the column types for select cursors and relates.
#include <gtest/gtest.h>

#include <string>

#include "dbgateway/client.h"
#include "dbgateway/copy.h"
#include "dbgateway/relate.h"
#include "dbgateway/select.h"
#include "dbgateway/text.h"
#include "mobase/base.h"

namespace {

class GatewayClient : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    int32_t status = 0;
    BASEINIT(status);
  }
};

TEST_F(GatewayClient, IdentifierGrammar) {
  const struct {
    const char* name;
    bool table, column;
  } cases[] = {
      {"roads", true, true},        {"AREA_CODE", true, true},   {"_x1", true, true},
      {"a$b#c", true, true},        {"owner.roads", true, false}, {"1st", false, false},
      {"$a", false, false},         {"a b", false, false},       {"t; drop table x", false, false},
      {"a) or (1=1", false, false}, {"x'y", false, false},       {"a.b.c", false, false},
      {"a.", false, false},         {".a", false, false},        {"", false, false},
      {"a@b", false, false},        {"\xc3\x84rea", false, false},
  };
  for (auto c : cases) {
    EXPECT_EQ(tbx_identifier(c.name), c.table) << c.name;
    EXPECT_EQ(tbx_identifier(c.name, false), c.column) << c.name;
  }
  EXPECT_TRUE(tbx_identifier(std::string(128, 'a').c_str()));
  EXPECT_FALSE(tbx_identifier(std::string(129, 'a').c_str()));
}

TEST_F(GatewayClient, CopyNamesAndTypes) {
  EXPECT_EQ(tbx_copy_name("AREA-CODE"), "AREA_CODE");
  EXPECT_EQ(tbx_copy_name("A#B$C"), "A#B$C");
  EXPECT_EQ(tbx_copy_name("X@Y"), "X@Y");
  EXPECT_EQ(tbx_copy_name("O'K(1)"), "O_K_1_");
  EXPECT_EQ(tbx_copy_name("\xc3\x84REA"), "\xc3\x84REA") << "bytes from 128 up remain";
  tbx_copy_begin(Fstr("roads"));
  struct Col {
    const char* item;
    int32_t type, width, decimals;
    const char* column;
    const char* dbms;
    const char* option;
  } cols[] = {
      {"AREA-CODE", 2, 8, -1, "", "", ""},   {"NUM", 4, 8, 2, "", "", ""},   {"NUM0", 4, 8, 0, "", "", ""},
      {"I4", 3, 4, -1, "", "", ""},          {"I5", 3, 5, -1, "", "", ""},   {"B2", 5, 2, -1, "", "", ""},
      {"B4", 5, 4, -1, "", "", ""},          {"F4", 6, 4, 3, "", "", ""},    {"F8", 6, 8, 5, "", "", ""},
      {"DAY", 1, 8, -1, "", "", ""},         {"STAMP", 2, 26, -1, "", "ISODATETIME", "not null"},
      {"NOTE", 2, 30, -1, "REMARK", "varchar(30)", ""}, {"CODE", 2, 4, -1, "CODE", "char", "default 0"},
  };
  for (const Col& c : cols)
    tbx_copy_column(Fstr(c.item), c.type, c.width, c.decimals, Fstr(c.column), Fstr(c.dbms), Fstr(c.option));
  tbx_copy_text(Fstr("in space O'Brien"));
  EXPECT_EQ(tbx_copy_statement(0),
            "create table roads (AREA_CODE char(8),NUM decimal(7,2),NUM0 decimal(8,0),I4 smallint,I5 integer,"
            "B2 smallint,B4 integer,F4 smallfloat,F8 double precision,DAY date,STAMP ISODATETIME(26) not null,"
            "REMARK varchar(30),CODE char default 0) 'in space O''Brien'");
  EXPECT_EQ(tbx_copy_statement(1),
            "insert into  roads (AREA_CODE,NUM,NUM0,I4,I5,B2,B4,F4,F8,DAY,STAMP,REMARK,CODE) "
            "values(?AREA_CODE,?NUM,?NUM0,?I4,?I5,?B2,?B4,?F4,?F8,?DAY,?STAMP,?REMARK,?CODE)");
  // A storage text without a quote is quoted as it stands.
  tbx_copy_begin(Fstr("t"));
  tbx_copy_column(Fstr("A"), 3, 5, -1, Fstr(""), Fstr(""), Fstr(""));
  tbx_copy_text(Fstr("plain"));
  EXPECT_EQ(tbx_copy_statement(0), "create table t (A integer) 'plain'");
  tbx_copy_begin(Fstr("t"));
  tbx_copy_column(Fstr("A"), 3, 5, -1, Fstr(""), Fstr(""), Fstr(""));
  tbx_copy_text(Fstr(""));
  EXPECT_EQ(tbx_copy_statement(0), "create table t (A integer)");
}

// Names and types that would change the statements are refused; the copy then creates nothing.
TEST_F(GatewayClient, CopyRefusesWhatIsNoName) {
  const struct {
    const char* table;
    const char* item;
    const char* column;
    const char* dbms;
    const char* option;
  } cases[] = {
      {"t; drop table x", "A", "", "", ""},     {"t", "1ST", "", "", ""},
      {"t", "A", "a) or (1=1", "", ""},         {"t", "A", "", "int; drop table x", ""},
      {"t", "A", "", "decimal(7,2))", ""},      {"t", "A", "", "integer", "default 'x'"},
      {"t", "A", "", "char(8", ""},             {"t", "@A", "", "", ""},
  };
  for (auto c : cases) {
    SCOPED_TRACE(std::string(c.table) + " " + c.item + " " + c.column + " " + c.dbms + " " + c.option);
    tbx_copy_begin(Fstr(c.table));
    tbx_copy_column(Fstr(c.item), 3, 5, -1, Fstr(c.column), Fstr(c.dbms), Fstr(c.option));
    tbx_copy_text(Fstr(""));
    int32_t status = 0, cursor = 5;
    tbx_copy_create(Fstr("db"), status);
    EXPECT_EQ(status, -1);
    tbx_copy_prepare(cursor, Fstr("db"), status);
    EXPECT_EQ(status, -1);
    EXPECT_EQ(cursor, 0);
  }
}

csa::ColumnInfo column(int16_t type, int16_t width) {
  csa::ColumnInfo c;
  c.name = "c";
  c.type = type;
  c.width = width;
  return c;
}

TEST_F(GatewayClient, ItemsOfTheColumnTypes) {
  const struct {
    int16_t type, width;
    int32_t select[4], relate[4];  // width, QIRO type, decimals, output width
  } cases[] = {
      {1, 8, {8, 1, -1, 10}, {8, 1, -1, 10}},
      {2, 7 * 256 + 2, {9, 4, 2, 9}, {9, 4, 2, 11}},
      {-2, 20 * 256 + 2, {16, 4, 2, 16}, {22, 4, 2, 24}},
      {3, 5 * 256, {6, 3, -1, 6}, {6, 3, -1, 6}},
      {3, 10 * 256, {12, 4, 0, 12}, {11, 3, -1, 11}},
      {3, 15 * 256 + 2, {8, 6, 2, 18}, {17, 4, 2, 19}},
      {4, 8 * 256 + 2, {10, 4, 2, 10}, {10, 4, 2, 12}},
      {5, 8, {4, 6, 3, 12}, {4, 6, 3, 12}},
      {6, 8, {8, 6, 5, 18}, {8, 6, 5, 18}},
      {7, 4, {2, 5, -1, 5}, {2, 5, -1, 5}},
      {-8, 4, {4, 5, -1, 10}, {4, 5, -1, 10}},
      {9, 11, {10, 2, -1, 10}, {10, 2, -1, 10}},
      {10, 21, {20, 2, -1, 20}, {20, 2, -1, 20}},
      {13, 256, {255, 2, -1, 255}, {255, 2, -1, 255}},
      {16, 33, {32, 2, -1, 32}, {32, 2, -1, 32}},
      {17, 4, {2, 5, -1, 5}, {2, 5, -1, 5}},
  };
  for (auto c : cases) {
    SCOPED_TRACE(std::to_string(c.type) + " " + std::to_string(c.width));
    DbmsItem s = {}, r = {};
    ASSERT_TRUE(tbx_select_item(column(c.type, c.width), 4, s));
    ASSERT_TRUE(tbx_relate_item(column(c.type, c.width), 4, r));
    EXPECT_EQ(s[0], 4);
    EXPECT_EQ(r[0], 4);
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(s[i + 1], c.select[i]) << "select word " << i + 1;
      EXPECT_EQ(r[i + 1], c.relate[i]) << "relate word " << i + 1;
    }
  }
  DbmsItem none = {};
  EXPECT_FALSE(tbx_select_item(column(11, 8), 0, none));
  EXPECT_FALSE(tbx_relate_item(column(18, 8), 0, none));
}

}  // namespace
