// The server programs' reading of the client's SQL: parameters rewritten outside quotes and
// comments, "for update of", the shape of a select of one table, an insert's columns, a create
// table's storage text; the declared types' type codes; dates as ISO texts.
#include <gtest/gtest.h>

#include "dbms/sqltext.h"
#include "dbms/types.h"

namespace {

// Runs the SQL text and type helpers of dbms over tables of inputs and expected results. rewrite
// turns named parameters into the back-end's markers and describes the statement in a Rewritten,
// or returns false with a reason; split_storage cuts the quoted storage text off a create table.
// declared_type maps a column's declared type to a code and a width, and date_text and date_number
// convert between numbers and ISO dates. The helpers report success by their return value and
// deliver results through reference arguments, so the tests check the return value before they use
// the results.
TEST(SqlRewrite, ParametersForUpdateAndShape) {
  struct Case {
    const char* sql;
    dbms::Markers markers;
    const char* out;
    // Names appear once each, in order of first use and with their case kept: ?A, ?B, ?A becomes
    // $1, $2, $1 with the list A,B.
    const char* params;  // joined by ","
    // for_update is set, and the clause cut from the text, only when columns follow "for update
    // of"; without them the text stays as it was. one_table survives a where, order by or limit, a
    // subquery inside the where and a count(*), but not distinct, an alias, a join, a second
    // table, group by, union or a missing from.
    bool for_update, one_table;
    // Empty whenever one_table is false; otherwise the name as written, with its owner prefix and
    // case.
    const char* table;
  } cases[] = {
      {"select * from t where k = ?k", dbms::Markers::kNumbered, "select * from t where k = ?1", "k", false, true, "t"},
      {"select * from t where k = ?K", dbms::Markers::kDollar, "select * from t where k = $1", "K", false, true, "t"},
      {"select * from t where a = ?A or b = ?B or c = ?A", dbms::Markers::kDollar,
       "select * from t where a = $1 or b = $2 or c = $1", "A,B", false, true, "t"},
      {"select * from t where s = '?x' and n = \"?y\" -- ?z\n and k = ?k /* ?w */", dbms::Markers::kNumbered,
       "select * from t where s = '?x' and n = \"?y\" -- ?z\n and k = ?1 /* ?w */", "k", false, true, "t"},
      {"select * from t where k = ?k for update of a,b,c", dbms::Markers::kNumbered, "select * from t where k = ?1",
       "k", true, true, "t"},
      {"SELECT * FROM T WHERE K = ?K FOR UPDATE OF A , B", dbms::Markers::kDollar, "SELECT * FROM T WHERE K = $1", "K",
       true, true, "T"},
      {"select a from t for update of", dbms::Markers::kDollar, "select a from t for update of", "", false, false, ""},
      {" select k,name from owner.t where k > -1 and k < 11", dbms::Markers::kNumbered,
       " select k,name from owner.t where k > -1 and k < 11", "", false, true, "owner.t"},
      {"select * from t order by k limit 3", dbms::Markers::kNumbered, "select * from t order by k limit 3", "", false,
       true, "t"},
      {"select distinct a from t", dbms::Markers::kNumbered, "select distinct a from t", "", false, false, ""},
      {"select a from t, u", dbms::Markers::kNumbered, "select a from t, u", "", false, false, ""},
      {"select a from t x", dbms::Markers::kNumbered, "select a from t x", "", false, false, ""},
      {"select a from t join u on t.a = u.a", dbms::Markers::kNumbered, "select a from t join u on t.a = u.a", "", false,
       false, ""},
      {"select a from t group by a", dbms::Markers::kNumbered, "select a from t group by a", "", false, false, ""},
      {"select a from t union select a from u", dbms::Markers::kNumbered, "select a from t union select a from u", "",
       false, false, ""},
      {"select a from t where a in (select b from u)", dbms::Markers::kNumbered,
       "select a from t where a in (select b from u)", "", false, true, "t"},
      {"select count(*) from t", dbms::Markers::kNumbered, "select count(*) from t", "", false, true, "t"},
      {"select 1", dbms::Markers::kNumbered, "select 1", "", false, false, ""},
  };
  for (const Case& c : cases) {
    dbms::Rewritten r;
    std::string why;
    ASSERT_TRUE(dbms::rewrite(c.sql, c.markers, r, why)) << c.sql << ": " << why;
    EXPECT_EQ(r.sql, c.out) << c.sql;
    std::string p;
    for (const std::string& n : r.params) p += (p.empty() ? "" : ",") + n;
    EXPECT_EQ(p, c.params) << c.sql;
    EXPECT_EQ(r.for_update, c.for_update) << c.sql;
    EXPECT_EQ(r.one_table, c.one_table) << c.sql;
    EXPECT_EQ(r.table, c.table) << c.sql;
    // The select flag does not depend on the shape: joins, unions and "select 1" set it too.
    EXPECT_TRUE(r.select) << c.sql;
  }
}

TEST(SqlRewrite, Inserts) {
  dbms::Rewritten r;
  std::string why;
  ASSERT_TRUE(dbms::rewrite("insert into  parcels (AREA_CODE,CNT) values(?AREA_CODE,?CNT)", dbms::Markers::kDollar, r, why));
  EXPECT_TRUE(r.insert);
  // Only the markers change; the double blank after "into" must come through as it was.
  EXPECT_EQ(r.sql, "insert into  parcels (AREA_CODE,CNT) values($1,$2)");
  EXPECT_EQ(r.table, "parcels");
  ASSERT_EQ(r.columns.size(), 2u);
  EXPECT_EQ(r.columns[1], "CNT");
  // True when each column gets a parameter of its own and nothing else. Below, ?a used for two
  // columns and the expression ?a + 1 both clear it, although the rewriting itself succeeds.
  EXPECT_TRUE(r.plain_values);
  ASSERT_TRUE(dbms::rewrite("insert into t (a, b) values (?a, ?a)", dbms::Markers::kNumbered, r, why));
  EXPECT_FALSE(r.plain_values) << "one parameter for two columns";
  ASSERT_TRUE(dbms::rewrite("insert into t (a) values (?a + 1)", dbms::Markers::kNumbered, r, why));
  EXPECT_FALSE(r.plain_values);
  ASSERT_TRUE(dbms::rewrite("insert into t values (?a)", dbms::Markers::kNumbered, r, why));
  // r is reused from the earlier inserts, so this also needs rewrite to drop the table name they
  // left there.
  EXPECT_TRUE(r.table.empty()) << "no column list";
}

TEST(SqlRewrite, RefusedTexts) {
  // Unclosed quotes and comments, a marker without a name or starting with a digit, unbalanced
  // parentheses, a statement that is neither select nor insert, and an empty text. Each must also
  // leave a reason in why.
  for (const char* bad : {"select * from t where a = 'open", "select * from t where \"open = 1", "select /* open",
                          "select * from t where k = ?", "select * from t where k = ?1", "select (a from t",
                          "select a) from t", "update t set a = 1", ""}) {
    dbms::Rewritten r;
    std::string why;
    EXPECT_FALSE(dbms::rewrite(bad, dbms::Markers::kNumbered, r, why)) << bad;
    EXPECT_FALSE(why.empty()) << bad;
  }
}

TEST(SqlRewrite, StorageTextOfACreateTable) {
  std::string stmt, storage;
  ASSERT_TRUE(dbms::split_storage("create table t (a int,b char(8)) 'in space x'", stmt, storage));
  EXPECT_EQ(stmt, "create table t (a int,b char(8))");
  EXPECT_EQ(storage, "in space x");
  // The doubled quote stands for one quote inside the literal, so the literal ends only at the
  // last character and all that lies between goes to storage, none of it to stmt.
  ASSERT_TRUE(dbms::split_storage("create table t (a int) 'x''); drop table t; --'", stmt, storage));
  EXPECT_EQ(stmt, "create table t (a int)");
  EXPECT_EQ(storage, "x'); drop table t; --") << "a quoted storage text is one literal, never statement text";
  EXPECT_FALSE(dbms::split_storage("create table t (a int)", stmt, storage));
  // Here an x follows the closing parenthesis where the opening quote has to be, so the split is
  // refused; the next text is refused because it is no create table.
  EXPECT_FALSE(dbms::split_storage("create table t (a int) x'); drop table t; --'", stmt, storage));
  EXPECT_FALSE(dbms::split_storage("insert into t values ('x')", stmt, storage));
}

TEST(DbmsTypes, DeclaredTypes) {
  struct Case {
    const char* declared;
    // For decimals, money and zoned, width packs precision * 256 + scale: decimal(8,2) gives 2050,
    // and numeric(10) has scale 0. Character types take 4 n + 1, so char(10) gives 41 and a bare
    // char, counted as one character, 5. The 64-bit names bigint and int8 become decimals of 19
    // digits, numeric without digits becomes a double, and an empty or unknown name falls back to
    // a varchar of 256.
    int16_t code, width;
  } cases[] = {
      {"date", dbms::kDate, 8}, {"DATE", dbms::kDate, 8}, {"money", dbms::kMoney, 15 * 256 + 2},
      {"decimal(8,2)", dbms::kDecimal, 8 * 256 + 2}, {"numeric(10)", dbms::kDecimal, 10 * 256},
      {"numeric", dbms::kDouble, 8}, {"zoned(7,2)", dbms::kZoned, 7 * 256 + 2}, {"smallfloat", dbms::kSmallFloat, 8},
      {"real", dbms::kSmallFloat, 8}, {"double precision", dbms::kDouble, 8}, {"DOUBLE  PRECISION", dbms::kDouble, 8},
      {"float", dbms::kDouble, 8}, {"smallint", dbms::kSmallInt, 4}, {"integer", dbms::kInteger, 4}, {"int8", dbms::kDecimal, 19 * 256},
      {"bigint", dbms::kDecimal, 19 * 256}, {"tinyint", dbms::kTinyInt, 4}, {"char(10)", dbms::kChar, 41},
      {"character(6)", dbms::kChar, 25}, {"char", dbms::kChar, 5}, {"varchar(20)", dbms::kVarchar, 81},
      {"character varying(12)", dbms::kVarchar, 49}, {"text", dbms::kVarchar, 256}, {"", dbms::kVarchar, 256},
      {"textblob", dbms::kTextBlob, 256}, {"byteblob", dbms::kByteBlob, 256}, {"bytea", dbms::kByteBlob, 256},
      {"isodate", dbms::kIsoDate, 11}, {"isotime", dbms::kIsoTime, 22}, {"time without time zone", dbms::kIsoTime, 22},
      {"isodatetime", dbms::kIsoDateTime, 33}, {"timestamp without time zone", dbms::kIsoDateTime, 33},
      {"boolean", dbms::kSmallInt, 4}, {"unsigned big int", dbms::kInteger, 4}, {"nvarchar(9)", dbms::kVarchar, 37},
      {"clob", dbms::kTextBlob, 256}, {"something", dbms::kVarchar, 256},
  };
  for (const Case& c : cases) {
    int16_t code = 0, width = 0;
    ASSERT_TRUE(dbms::declared_type(c.declared, code, width)) << c.declared;
    EXPECT_EQ(code, c.code) << c.declared;
    EXPECT_EQ(width, c.width) << c.declared;
  }
  int16_t code = 0, width = 0;
  // A precision of 200 would need 200 * 256 + 2 = 51202, more than a 16-bit width can hold; a
  // scale may not exceed its precision, and a length has both a lower and an upper limit.
  for (const char* bad : {"decimal(200,2)", "decimal(5,7)", "char(0)", "varchar(5000)"})
    EXPECT_FALSE(dbms::declared_type(bad, code, width)) << bad;
}

TEST(DbmsTypes, DatesAsIsoTexts) {
  std::string t;
  ASSERT_TRUE(dbms::date_text(19990131, t));
  EXPECT_EQ(t, "1999-01-31");
  ASSERT_TRUE(dbms::date_text(20000229, t));
  EXPECT_FALSE(dbms::date_text(19000229, t)) << "1900 is no leap year";
  // Zero, month 13, day 32, a fraction of a day and a number with no month or day in it are
  // refused rather than rounded or carried over.
  for (double bad : {0.0, 19991301.0, 19990132.0, 19990131.5, -1.0}) EXPECT_FALSE(dbms::date_text(bad, t)) << bad;
  double n = 0;
  ASSERT_TRUE(dbms::date_number("2005-03-05", n));
  EXPECT_EQ(n, 20050305);
  // A time after the date is accepted and dropped, and below, eight digits without dashes are read
  // as a date too.
  ASSERT_TRUE(dbms::date_number("1999-12-31 23:59:58", n));
  EXPECT_EQ(n, 19991231);
  ASSERT_TRUE(dbms::date_number("19990131", n));
  EXPECT_EQ(n, 19990131);
  // The day is checked against its month, so 30 February fails; a month given by name is not
  // understood.
  for (const char* bad : {"", "hello", "1999-13-01", "1999-02-30", "31-JAN-99"}) EXPECT_FALSE(dbms::date_number(bad, n)) << bad;
}

// Dates before the common era keep their era both ways (the number negated), in the proleptic
// Gregorian calendar of the back-ends (1 BC, 5 BC, ... are leap years); years of five digits.
TEST(DbmsTypes, DatesWithTheirEra) {
  struct Case {
    const char* text;
    // Year * 10000 + month * 100 + day, negated as a whole before the common era: 31 December of 1
    // BC is -(10000 + 1231) = -11231.
    double number;
    // What date_text makes of the number. A leading minus and a trailing BC are two spellings of
    // the same date, so both come back with BC, and a time is lost on the way.
    const char* back;
  } cases[] = {
      {"4713-01-01 BC", -47130101, "4713-01-01 BC"}, {"-4713-01-01", -47130101, "4713-01-01 BC"},
      {"0001-12-31 BC", -11231, "0001-12-31 BC"},   {"0001-02-29 BC", -10229, "0001-02-29 BC"},
      {"0005-02-29 BC", -50229, "0005-02-29 BC"},   {"4713-01-01 00:00:00 BC", -47130101, "4713-01-01 BC"},
      {"12345-06-07", 123450607, "12345-06-07"},
  };
  for (const Case& c : cases) {
    double n = 0;
    ASSERT_TRUE(dbms::date_number(c.text, n)) << c.text;
    EXPECT_EQ(n, c.number) << c.text;
    std::string t;
    ASSERT_TRUE(dbms::date_text(n, t)) << c.text;
    EXPECT_EQ(t, c.back) << c.text;
  }
  double n = 0;
  // 1 BC counts as year 0 and 5 BC as year -4, both divisible by 4, but 4 BC is year -3 and has no
  // 29 February. A minus together with BC states the era twice, and there is no year 0000 to
  // write.
  for (const char* bad : {"0004-02-29 BC", "-0001-01-01 BC", "0000-01-01"}) EXPECT_FALSE(dbms::date_number(bad, n)) << bad;
}

}  // namespace
