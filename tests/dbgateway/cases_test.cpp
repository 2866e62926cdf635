// The gateway's slots end to end on both back-ends, with zemexec as the session and the probe
// command as the feature library's caller: one table of cases, each run on SQLite and on
// PostgreSQL, its output compared with the expected lines and the database then read with the
// back-end's own tool (sqlite3, psql).
#include <gtest/gtest.h>
#include <sys/prctl.h>
#include <sys/stat.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "gateway.h"
#include "zemexec_run.h"

// The cases name only the fields they need.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace {

using gwtest::TestDb;

using gwtest::replace_all;
using gwtest::rtrim;
using gwtest::split;

// The rows of a tool's output with every field's trailing blanks removed.
std::string fields_trimmed(const std::string& out) {
  std::string r;
  for (const std::string& line : split(out, '\n')) {
    if (!r.empty()) r += "\n";
    const std::vector<std::string> f = split(line, '|');
    for (size_t i = 0; i < f.size(); ++i) r += (i ? "|" : "") + rtrim(f[i]);
  }
  return r;
}

// A value of our output beside the tool's: texts equal after trailing blanks, numbers equal
// as numbers, dates as the date number, money without its currency mark.
bool same_value(const std::string& ours, std::string tool) {
  tool = rtrim(tool);
  if (ours == tool) return true;
  std::string t = tool;
  if (t.size() >= 10 && t[4] == '-' && t[7] == '-' && t.find(':') == std::string::npos)
    t = t.substr(0, 4) + t.substr(5, 2) + t.substr(8, 2);
  std::string m;
  for (char c : t)
    if (c != '$' && c != ',') m.push_back(c);
  char* e1 = nullptr;
  char* e2 = nullptr;
  const double a = std::strtod(ours.c_str(), &e1), b = std::strtod(m.c_str(), &e2);
  if (ours.empty() || m.empty() || *e1 || *e2) return false;
  return a == b || std::fabs(a - b) <= 1e-9 * std::fabs(b);
}

struct Case {
  const char* name;
  std::string setup[2];  // SQLite, PostgreSQL (statements separated by ";\n")
  std::string script;    // "{db}" the connect line, "{dir}" the run's work directory
  std::vector<std::string> expected;  // exact lines; "~text" a line that holds the text
  std::map<std::string, std::string> env;
  std::function<void(const TestDb&, const std::string& dir, const std::vector<std::string>& out)> check;
  int records = 3;  // of the QIRO table parcels in {dir}/ws
  std::function<void(const std::string& dir)> prepare;  // files the script needs
};

const char* const kBlobBytes = "\x00\x01\xff binary \r\n\x00 end";
const size_t kBlobSize = 18;

// A QIRO table of n records (zemfix description): AREA-CODE and the other item types.
std::string parcels(int n) {
  std::string d =
      "table parcels\n"
      "  item AREA-CODE  8   8  C\n"
      "  item CNT        4   5  B  0\n"
      "  item PRICE      8  18  F  3\n"
      "  item NUM        8   8  N  2\n"
      "  item IDX        6   6  I\n"
      "  item DAY        8   8  D\n"
      "  rows\n";
  for (int i = 1; i <= n; ++i) {
    char row[200];
    std::snprintf(row, sizeof row, "    \"A-%d\"  %d  %.3f  %.2f  %d  %s\n", i % 37, (i * 7919) % 30011 - 15000,
                  i * 0.125 - 60, (i % 113) * 1.25, i, i % 10 == 0 ? "-" : ("19" + std::to_string(50 + i % 50) + "0" +
                                                                         std::to_string(1 + i % 9) + "1" + std::to_string(i % 9)).c_str());
    d += row;
  }
  return d + "end\n";
}

const char* const kTypesSqlite =
    "create table alltypes (d date, m money, n5 decimal(5,0), n10 decimal(10,0), n15 decimal(15,2), z zoned(7,2), "
    "sf smallfloat, db double precision, si smallint, i integer, c char(10), vc varchar(20), tb textblob, bb byteblob, "
    "id isodate, it isotime, idt isodatetime, ti tinyint);\n"
    "insert into alltypes values ('1999-01-31', 12.5, 12345, 1234567890, 1234567890123.25, -12.34, 0.5, 1e300, "
    "-32768, 2147483647, 'chars', 'var chars', 'text blob', X'00FF10', '2005-03-05', '12:34:56', '1999-12-31 23:59:58', 17);\n"
    "insert into alltypes default values";
const char* const kTypesPostgres =
    "create domain zoned as numeric(7,2);\ncreate domain textblob as text;\ncreate domain isodate as date;\n"
    "create domain isotime as time;\ncreate domain isodatetime as timestamp;\ncreate domain tinyint as smallint;\n"
    "create table alltypes (d date, m money, n5 decimal(5,0), n10 decimal(10,0), n15 decimal(15,2), z zoned, "
    "sf real, db double precision, si smallint, i integer, c char(10), vc varchar(20), tb textblob, bb bytea, "
    "id isodate, it isotime, idt isodatetime, ti tinyint);\n"
    "insert into alltypes values ('1999-01-31', 12.5, 12345, 1234567890, 1234567890123.25, -12.34, 0.5, 1e300, "
    "-32768, 2147483647, 'chars', 'var chars', 'text blob', '\\x00ff10', '2005-03-05', '12:34:56', '1999-12-31 23:59:58', 17);\n"
    "insert into alltypes default values";

std::vector<Case> cases() {
  std::vector<Case> c;
  c.push_back(Case{
      "ExecuteListAndDescribe",
      {"", ""},
      "{db}\n"
      "execute db create table items (k integer not null, n smallint, x double precision, r smallfloat, "
      "p decimal(8,2), c char(6), v varchar(12), d date)\n"
      "execute db insert into items values (1, -2, 1.5, 0.25, 1234.5, 'Ab''c', 'Mixed Case', '1999-01-31')\n"
      "execute db INSERT INTO items VALUES (2, 7, -3.125e10, 2, -0.01, 'X', NULL, '2005-03-05')\n"
      "execute db [update items set n = 8 where k = ?k]\n"
      "execute db select * from items where k = ?k\n"
      "execute db insert into items (k, n) values (?k, ?n)\n"
      "execute db SELECT * FROM items WHERE k <= 2 ORDER BY k\n"
      "describe db items\n"
      "columns db items\n"
      "commit db\n",
      {"connect db 0", "DBMSEXECUTE successful", "execute kind 0 cols 0", "DBMSEXECUTE successful",
       "execute kind 0 cols 0", "DBMSEXECUTE successful", "execute kind 0 cols 0",
       "Parameterized statement not allowed", "execute kind 0 cols 0", "Parameterized statement not allowed",
       "execute kind 0 cols 0", "Parameterized statement not allowed", "execute kind 0 cols 0", "execute kind 100 cols 8",
       "list row",
       "  |           1", "  .   k               [          1]", "  |     -2", "  .   n               [    -2]",
       "  |                      1.5", "  .   x               [                     1.5]", "  |            0.25",
       "  .   r               [           0.25]", "  |    1234.50", "  .   p               [   1234.50]", "  | Ab'c",
       "  .   c               'Ab'c                    '", "  | Mixed Case", "  .   v               'Mixed Case                                      '", "  | 31-JAN-99", "  .   d                31-JAN-99",
       "list row", "  |           2", "  .   k               [          2]", "  |      7",
       "  .   n               [     7]", "  |             -31250000000", "  .   x               [            -31250000000]",
       "  |               2", "  .   r               [              2]", "  |      -0.01",
       "  .   p               [     -0.01]", "  | X", "  .   c               'X                       '", "  |", "  .   v",
       "  | 05-MAR-105", "  .   d                05-MAR-105", "list end 100", "describe 0 cols 8",
       "  k                                        INTEGER      NO", "  facts k 1 8 4 0 11 0",
       "  n                                        SMALLINT     YES", "  facts n 1 7 2 0 6 0",
       "  x                                        DOUBLE       YES", "  facts x 1 6 8 5 24 0",
       "  r                                        SMALLFLOAT   YES", "  facts r 1 5 4 3 15 0",
       "  p                                  8,2   DECIMAL      YES", "  facts p 1 3 8 2 10 0",
       "  c                                24      CHAR         YES", "  facts c 1 9 25 0 25 0",
       "  v                                48      VARCHAR      YES", "  facts v 1 10 49 0 49 0",
       "  d                                        DATE         YES", "  facts d 1 1 16 0 16 0",
       "columns 0 k,n,x,r,p,c,v,d", "commit 0"},
      {},
      [](const TestDb& db, const std::string&, const std::vector<std::string>&) {
        EXPECT_EQ(fields_trimmed(db.cli("select k, n, c, v, d from items order by k")),
                  "1|-2|Ab'c|Mixed Case|1999-01-31\n2|7|X||2005-03-05");
      }});
  c.push_back(Case{
      "TableListsCutToTheField",
      {"create table bbbbbbbb (a integer);\ncreate table aaaaaaaa (a integer);\ncreate table cccccccc (a integer)",
       "create table bbbbbbbb (a integer);\ncreate table aaaaaaaa (a integer);\ncreate table cccccccc (a integer)"},
      "{db}\ntables db * 20\ntables db * 25\ntables db * 26\ntables db BBBBBBBB 20\ntables db nosuch 20\n"
      "dbinfo *\ndbinfo nosuch\n",
      {"connect db 0", "tables 0 2 aaaaaaaa,bbbbbbbb...", "tables 0 2 aaaaaaaa,bbbbbbbb...",
       "tables 0 3 aaaaaaaa,bbbbbbbb,cccccccc", "tables 0 1 bbbbbbbb", "tables 0 0", "dbinfo 0 1 db",
       "No such database name", "dbinfo -1 0"},
      {},
      [](const TestDb& db, const std::string&, const std::vector<std::string>&) {
        const std::string names = db.kind() == TestDb::kSqlite
                                      ? db.cli("select name from sqlite_master where type = 'table' order by name")
                                      : db.cli("select table_name from information_schema.tables where "
                                               "table_schema = current_schema() order by 1");
        EXPECT_EQ(names, "aaaaaaaa\nbbbbbbbb\ncccccccc");
      }});
  c.push_back(Case{
      "SelectCursorOverEveryTypeCode",
      {kTypesSqlite, kTypesPostgres},
      "{db}\nselect s db select * from alltypes\nitems s\nblobloc s 12 BLOBL {dir}/\nblobloc s 13 BLOBL {dir}/\n"
      "blobloc s 3 BLOBL {dir}/\nfetchall s\nclose s\n",
      {"connect db 0", "select 0 cols 18", "item d 0 8 1 -1 10", "item m 1 16 4 2 16", "item n5 2 6 3 -1 6",
       "item n10 3 12 4 0 12", "item n15 4 8 6 2 18", "item z 5 9 4 2 9", "item sf 6 4 6 3 12", "item db 7 8 6 5 18",
       "item si 8 2 5 -1 5", "item i 9 4 5 -1 10", "item c 10 40 2 -1 40", "item vc 11 80 2 -1 80",
       "item tb 12 255 2 -1 255", "item bb 13 255 2 -1 255", "item id 14 10 2 -1 10", "item it 15 21 2 -1 21",
       "item idt 16 32 2 -1 32", "item ti 17 2 5 -1 5", "blobloc 0", "blobloc 0",
       "Illegal option: BLOBLOCATION - DBMS column is not of type BLOB", "blobloc -1",
       "row 19990131|12.5|12345|1234567890|1234567890123.25|-12.34|0.5|1.0000000000000001e+300|-32768|2147483647|"
       "chars|var chars|{dir}/tb0.txb|{dir}/bb0.byb|2005-03-05|12:34:56|1999-12-31 23:59:58|17",
       "row 0|0|0|0|0|0|0|0|0|0||||||||0", "fetch end 100"},
      {},
      [](const TestDb& db, const std::string& dir, const std::vector<std::string>& out) {
        // The values of the first row are the tool's for the same query.
        const std::string q = db.kind() == TestDb::kSqlite
                                  ? "select d, m, n5, n10, n15, z, sf, db, si, i, c, vc, tb, hex(bb), id, it, idt, ti "
                                    "from alltypes where d is not null"
                                  : "select d, m, n5, n10, n15, z, sf, db, si, i, c, vc, tb, upper(encode(bb, 'hex')), "
                                    "id, it, idt, ti from alltypes where d is not null";
        const std::vector<std::string> tool = split(db.cli(q), '|');
        std::string row;
        for (const std::string& l : out)
          if (l.rfind("row 1999", 0) == 0) row = l.substr(4);
        const std::vector<std::string> ours = split(row, '|');
        ASSERT_EQ(ours.size(), 18u) << row;
        ASSERT_EQ(tool.size(), 18u);
        for (size_t j = 0; j < 18; ++j) {
          if (j == 12 || j == 13) continue;
          EXPECT_TRUE(same_value(ours[j], tool[j])) << "column " << j << ": " << ours[j] << " / " << tool[j];
        }
        // The blobs came as files.
        EXPECT_EQ(gwtest::slurp(dir + "/tb0.txb"), rtrim(tool[12]));
        std::string hex;
        for (unsigned char ch : gwtest::slurp(dir + "/bb0.byb")) {
          char h[3];
          std::snprintf(h, sizeof h, "%02X", ch);
          hex += h;
        }
        EXPECT_EQ(hex, tool[13]);
      }});
  c.push_back(Case{
      "ScanCursorChangesPersist",
      {"create table t (k integer not null, name varchar(10), amount double precision);\n"
       "insert into t values (1, 'a', 1.5);\ninsert into t values (2, 'b', 2.5);\ninsert into t values (2, 'bb', 3.5);\n"
       "insert into t values (3, 'c', 4.5)",
       "create table t (k integer not null, name varchar(10), amount double precision);\n"
       "insert into t values (1, 'a', 1.5);\ninsert into t values (2, 'b', 2.5);\ninsert into t values (2, 'bb', 3.5);\n"
       "insert into t values (3, 'c', 4.5)"},
      "{db}\nkeyed r db t k 3 2\ncolindex r name\ncolindex r amount\noption r 2\nseek r n 2\nvalue r 1\nput r 1 t B\n"
      "update r\nnext r\nvalue r 1\ndelete r\noption r 1\nseek r n 3\ninsert r n 9\nput r 1 t nine\nput r 2 n 9.5\n"
      "cclose r\nseek r n 1\ncommit db\nwhereopen w db t k,name k > 1 order by k\nfetchrec w\nfetchrec w\nfetchrec w\n"
      "fetchrec w\ncclose w\nwherecheck db t k,name R k > 1\nwherecheck db t * RW k > 1\nwherecheck db t * RW\n"
      "wherecheck db nosuch * R\n",
      {"connect db 0", "keyed 0", "colindex 0 1 40 2 -1 40", "colindex 0 2 8 6 5 18", "option 0 3", "seek 0",
       "value 0 0 b", "put 0", "update 0", "next 0", "value 0 0 bb", "delete 0", "option 0 .FALSE.", "seek 0",
       "insert 0", "put 0", "put 0", "Scan cursor is no longer valid.", "seek -1", "commit 0", "whereopen 0",
       "fetchrec 0 2 ", "fetchrec 0 3 ", "fetchrec 0 9 ", "fetchrec 100 0 ", "wherecheck 0", "wherecheck 1",
       "wherecheck 0", "~nosuch", "wherecheck -3"},
      {},
      [](const TestDb& db, const std::string&, const std::vector<std::string>&) {
        EXPECT_EQ(db.cli("select k, name, amount from t order by k, name"), "1|a|1.5\n2|B|2.5\n3|c|4.5\n9|nine|9.5");
      }});
  c.push_back(Case{
      "CopyOfAThousandRecordsInBatchesOf64",
      {"", ""},
      "{db}\ncopy db parcels {dir}/ws parcels\nrequests db\n",
      {"connect db 0", "copy create 0", "copy prepare 0", "copy end 0 rows 1000",
       "requests 0 requests 24 by code 1 0 7 0 0 16 0 0 0"},
      {{"ZEM_DBMS_BATCH", "64"}},
      [](const TestDb& db, const std::string& dir, const std::vector<std::string>&) {
        // Every row as zemfix dumps the QIRO table.
        const std::string dump = gwtest::run_tool({std::string(MORVANE_BIN_DIR) + "/zemfix", "dump", dir + "/ws", "parcels"});
        std::vector<std::vector<std::string>> want;
        bool rows = false;
        for (const std::string& l : split(dump, '\n')) {
          if (l.find("rows") != std::string::npos) {
            rows = true;
            continue;
          }
          if (!rows || l == "end") continue;
          std::vector<std::string> f;
          std::istringstream in(l);
          for (std::string w; in >> w;) f.push_back(w);
          if (!f.empty() && f[0].size() >= 2 && f[0].front() == '"') f[0] = f[0].substr(1, f[0].size() - 2);
          for (std::string& v : f)
            if (v == "-") v.clear();
          want.push_back(f);
        }
        ASSERT_EQ(want.size(), 1000u);
        const std::vector<std::string> got = split(db.cli("select * from parcels order by idx"), '\n');
        ASSERT_EQ(got.size(), 1000u);
        for (size_t r = 0; r < got.size(); ++r) {
          const std::vector<std::string> f = split(got[r], '|');
          ASSERT_EQ(f.size(), 6u) << got[r];
          for (size_t j = 0; j < 6; ++j)
            EXPECT_TRUE(want[r][j].empty() ? f[j].empty() : same_value(want[r][j], f[j]))
                << "row " << r + 1 << " column " << j << ": " << want[r][j] << " / " << f[j];
        }
        const std::string cols = db.kind() == TestDb::kSqlite
                                     ? db.cli("select name from pragma_table_info('parcels')")
                                     : db.cli("select column_name from information_schema.columns where "
                                              "table_name = 'parcels' order by ordinal_position");
        std::string low = cols;
        for (char& ch : low) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        EXPECT_EQ(low, "area_code\ncnt\nprice\nnum\nidx\nday");
        if (db.kind() == TestDb::kSqlite) {
          EXPECT_NE(cols.find("AREA_CODE"), std::string::npos) << cols;
        }
      },
      1000});
  c.push_back(Case{
      "RelatesKeyedAndCached",
      {"create table t (k double precision, name varchar(10));\ninsert into t values (1e-7, 'tiny');\n"
       "insert into t values (5, 'five');\ninsert into t values (5, 'cinq');\ninsert into t values (12, 'twelve');\n"
       "insert into t values (30, 'thirty')",
       "create table t (k double precision, name varchar(10));\ninsert into t values (1e-7, 'tiny');\n"
       "insert into t values (5, 'five');\ninsert into t values (5, 'cinq');\ninsert into t values (12, 'twelve');\n"
       "insert into t values (30, 'thirty')"},
      "{db}\nkeyed r db t k 3 1\ncolindex r name\nseek r n 5\nvalue r 1\nnext r\nvalue r 1\nnext r\nseek r n 6\n"
      "cclose r\nkeyed q db t k 3 1\ncolindex q name\nplan q 0 10 3\nrange q 2 n 12 1e-7\nstmt q\nrequests db\n"
      "seek q n 5\nvalue q 1\nnext q\nvalue q 1\nnext q\nlookup q 1 2 n 12\nseek q n 1e-7\nvalue q 1\nseek q n 30\n"
      "requests db\nrange q 2 n nan 0\nrclose q\nkeyed k db t k 3 1\nplan k 0 10 2\nrange k 4 n 100 -100\nstmt k\n"
      "seek k n 30\nvalue k 0\nrclose k\n",
      {"connect db 0", "keyed 0", "colindex 0 1 40 2 -1 40", "seek 0", "value 0 0 five", "next 0", "value 0 0 cinq",
       "next -10", "seek 100", "keyed 0", "colindex 0 1 40 2 -1 40", "plan 0", "range 0",
       "stmt select k,name from t where k > -0.99999990000000005 and k < 13", "requests 0 requests 9 by code 1 0 4 3 0 0 0 1 0", "seek 0",
       "value 0 0 five", "next 0", "value 0 0 cinq", "next -10", "lookup 0 12 twelve", "seek 0", "value 0 0 tiny",
       "seek -1", "requests 0 requests 10 by code 1 0 5 3 0 0 0 1 0", "A key of the range is not a number (NaN or infinite): no range opened",
       "range -1", "keyed 0", "plan 0", "range 0", "stmt select * from t where k > -101 and k < 101", "seek 0",
       "value 0 30 ", },
      {},
      [](const TestDb& db, const std::string&, const std::vector<std::string>&) {
        EXPECT_EQ(db.cli("select count(*) from t"), "5");
      }});
  c.push_back(Case{
      "RelateChainThroughAKeyTable",
      {"create table parcel (pid integer, owner integer);\ninsert into parcel values (1, 10);\n"
       "insert into parcel values (2, 30);\ninsert into parcel values (3, 10);\n"
       "create table person (oid integer, name varchar(8));\ninsert into person values (5, 'five');\n"
       "insert into person values (10, 'ten');\ninsert into person values (20, 'twenty');\n"
       "insert into person values (30, 'thirty');\ninsert into person values (40, 'forty')",
       "create table parcel (pid integer, owner integer);\ninsert into parcel values (1, 10);\n"
       "insert into parcel values (2, 30);\ninsert into parcel values (3, 10);\n"
       "create table person (oid integer, name varchar(8));\ninsert into person values (5, 'five');\n"
       "insert into person values (10, 'ten');\ninsert into person values (20, 'twenty');\n"
       "insert into person values (30, 'thirty');\ninsert into person values (40, 'forty')"},
      "{db}\nkeyed p db parcel pid 3 1\ncolindex p owner\nplan p 0 10 3\nrange p 4 n 3 1 owner\n"
      "keyed o db person oid 3 1\ncolindex o name\nplan o 0 10 3\nrange o 1 n 0 0\nstmt o\n"
      "seek o n 10\nvalue o 1\nseek o n 30\nvalue o 1\nseek o n 20\nseek o n 5\nrclose o\nrclose p\n",
      {"connect db 0", "keyed 0", "colindex 0 1 4 5 -1 10", "plan 0", "range 0", "keyed 0",
       "colindex 0 1 32 2 -1 32", "plan 0", "range 0", "stmt select oid,name from person where oid > 9 and oid < 31",
       "seek 0", "value 0 0 ten", "seek 0", "value 0 0 thirty", "seek -1", "seek -1"},
      {},
      nullptr});
  c.push_back(Case{
      "UnsafeNamesRefusedDatabaseUnchanged",
      {"create table t (a integer);\ncreate table x (b integer);\ninsert into x values (42)",
       "create table t (a integer);\ncreate table x (b integer);\ninsert into x values (42)"},
      "{db}\nkeyed r db \"t; drop table x\" a 3 1\nkeyed r db t \"a) or (1=1\" 3 1\n"
      "whereopen w db t \"a) or (1=1\" a > 0\nwherecheck db t * R 1=1; drop table x\n"
      "execute db insert into t values (5); drop table x\ntables db \"x; drop table t\" 40\n"
      "describe db \"x; drop table t\"\ndrop db \"x; drop table t\"\n"
      "copy db \"p; drop table x\" {dir}/ws parcels\n"
      "copy db quoted {dir}/ws parcels storage x'); drop table x; --\ncommit db\n",
      {"connect db 0", "Relate refused: t; drop table x is not a name", "keyed -8",
       "Relate refused: a) or (1=1 is not a name", "keyed -8", "Select refused: a) or (1=1 is not a column name",
       "whereopen -1", "~", "wherecheck -3", "~", "execute kind -1 cols 0", "Table refused: x; drop table t is not a name",
       "tables -1 0", "Table refused: x; drop table t is not a name", "describe -1 cols 0",
       "Drop table FAILED - not a table name: x; drop table t", "drop -1",
       "Table copy refused: the table name p; drop table x is not a name", "Table copy refused: the table name p; drop table x is not a name",
       "copy create -1", "copy prepare -1", "copy end -1 rows 0", "copy create 0", "copy prepare 0",
       "copy end 0 rows 3", "commit 0"},
      {},
      [](const TestDb& db, const std::string&, const std::vector<std::string>&) {
        EXPECT_EQ(db.cli("select b from x"), "42");
        EXPECT_EQ(db.cli("select count(*) from t"), "0");
        EXPECT_EQ(db.cli("select count(*) from quoted"), "3");
      }});
  const std::string tab =
      "create table t (k integer not null, name varchar(10));\ninsert into t values (1, 'one');\n"
      "insert into t values (2, 'two')";
  c.push_back(Case{
      "CopyFailingOnItsThirdBatchKeepsNoRow",
      {"", ""},
      "{db}\ncopy db parcels {dir}/ws parcels\n",
      {"connect db 0", "copy create 0", "copy prepare 0", "Request 5 failed: the fault setting asks for it (3)",
       "Table copy FAILED: none of its rows were kept", "copy end -1 rows 191 insert failed"},
      {{"ZEM_DBMS_BATCH", "64"}, {"ZEM_DBMS_FAULT", "fail5:3"}},
      [](const TestDb& db, const std::string&, const std::vector<std::string>&) {
        EXPECT_EQ(db.cli("select count(*) from parcels"), "0");
      },
      1000});
  c.push_back(Case{
      "FailedUpdateIsReportedAndDropped",
      {tab, tab},
      "{db}\nkeyed r db t k 3 2\ncolindex r name\nseek r n 1\nput r 1 t changed\nupdate r\nupdate r\ncclose r\n"
      "commit db\n",
      {"connect db 0", "keyed 0", "colindex 0 1 40 2 -1 40", "seek 0", "put 0", "Update unsuccessful - insert aborted",
       "Request 4 failed: the fault setting asks for it (1)", "update -1", "update 0", "commit 0"},
      {{"ZEM_DBMS_FAULT", "fail4:1"}},
      [](const TestDb& db, const std::string&, const std::vector<std::string>&) {
        EXPECT_EQ(db.cli("select name from t order by k"), "one\ntwo") << "the failed change is not sent again";
      }});
  c.push_back(Case{
      "ColumnBlockOutsideTheChannelRefused",
      {tab, tab},
      "{db}\nselect s db select * from t\nselect s db select * from t\nfetchall s\nclose s\n",
      {"connect db 0", "The server's answer is unusable: the column block lies outside table channel 0",
       "select -3 cols 0", "select 0 cols 2", "row 1|one", "row 2|two", "fetch end 100"},
      {{"ZEM_DBMS_FAULT", "badaddr:2"}},
      nullptr});
  c.push_back(Case{
      "RowCountBeyondTheArraysRefused",
      {tab, tab},
      "{db}\nselect s db select * from t\nfetchall s\nclose s\nselect s db select name from t where k = 2\n"
      "fetchall s\nclose s\n",
      {"connect db 0", "select 0 cols 2", "~outside table channel", "fetch end -1", "select 0 cols 1", "row two",
       "fetch end 100"},
      {{"ZEM_DBMS_FAULT", "badaddr:3"}},
      nullptr});
  c.push_back(Case{
      "BlobRoundTripThroughFiles",
      {"create table b (k integer, data byteblob)", "create table b (k integer, data bytea)"},
      "{db}\nkeyed r db b k 3 2\nseek r n 0\ninsert r n 1\nput r 1 t {dir}/in.bin\ncclose r\ncommit db\n"
      "select s db select k, data from b\nblobloc s 1 BLOBL {dir}/out/\nfetchall s\nclose s\n",
      {"connect db 0", "keyed 0", "seek 100", "insert 0", "put 0", "commit 0", "select 0 cols 2", "blobloc 0",
       "row 1|{dir}/out/data0.byb", "fetch end 100"},
      {},
      [](const TestDb& db, const std::string& dir, const std::vector<std::string>&) {
        EXPECT_EQ(gwtest::slurp(dir + "/out/data0.byb"), std::string(kBlobBytes, kBlobSize));
        EXPECT_EQ(gwtest::slurp(dir + "/in.bin"), std::string(kBlobBytes, kBlobSize)) << "the file given stays";
        const std::string hex = db.cli(db.kind() == TestDb::kSqlite ? "select lower(hex(data)) from b"
                                                                    : "select encode(data, 'hex') from b");
        EXPECT_EQ(hex, "0001ff2062696e617279200d0a0020656e64");
      },
      3,
      [](const std::string& dir) {
        std::ofstream(dir + "/in.bin", std::ios::binary) << std::string(kBlobBytes, kBlobSize);
        ::mkdir((dir + "/out").c_str(), 0700);
      }});
  c.push_back(Case{
      // A select with blob columns carries each row's identity in an entry beyond its columns; a
      // record cache keeps it with the record (relate columns only, or whole rows), and a blob of
      // a cached record is brought by it through an empty row, each record its own.
      "CachedRelateBringsEachRecordsBlob",
      {"create table b (k integer, name varchar(10), data byteblob);\ninsert into b values (1, 'one', X'414243');\n"
       "insert into b values (2, 'two', X'00ff')",
       "create table b (k integer, name varchar(10), data bytea);\ninsert into b values (1, 'one', '\\x414243');\n"
       "insert into b values (2, 'two', '\\x00ff')"},
      "{db}\nkeyed q db b k 3 1\ncolindex q data\nplan q 0 10 3\nrange q 2 n 2 1\nblobloc q 1 BLOBL {dir}/out/\n"
      "seek q n 2\nvalue q 2\nseek q n 1\nvalue q 2\nrclose q\n"
      "keyed w db b k 3 1\nplan w 0 10 1\nrange w 2 n 2 1\nblobloc w 2 BLOBL {dir}/whole/\nseek w n 1\nvalue w 2\n"
      "value w 1\nrclose w\n",
      {"connect db 0", "keyed 0", "colindex 0 2 255 2 -1 255", "plan 0", "range 0", "blobloc 0", "seek 0",
       "value 0 0 {dir}/out/data0.byb", "seek 0", "value 0 0 {dir}/out/data1.byb", "keyed 0", "plan 0", "range 0",
       "blobloc 0", "seek 0", "value 0 0 {dir}/whole/data0.byb", "value 0 0 one"},
      {},
      [](const TestDb&, const std::string& dir, const std::vector<std::string>&) {
        EXPECT_EQ(gwtest::slurp(dir + "/out/data0.byb"), std::string("\x00\xff", 2));
        EXPECT_EQ(gwtest::slurp(dir + "/out/data1.byb"), "ABC");
        EXPECT_EQ(gwtest::slurp(dir + "/whole/data0.byb"), "ABC");
      },
      3,
      [](const std::string& dir) {
        ::mkdir((dir + "/out").c_str(), 0700);
        ::mkdir((dir + "/whole").c_str(), 0700);
      }});
  c.push_back(Case{
      "RegisteredOnlyByTheServersOwnAnswer",
      {tab, tab},
      "{db}\nwherecheck db t * RW\nwherecheck db t * RW\n",
      {"connect db 0", "t is a registered Kelvarn table.", "wherecheck -7", "wherecheck 0"},
      {{"ZEM_DBMS_FAULT", "kelvarn:1"}},
      nullptr});
  c.push_back(Case{
      "AFailedRegistrationQuestionIsAFailure",
      {tab, tab},
      "{db}\nwherecheck db t * RW\n",
      {"connect db 0", "Request 2 failed: the fault setting asks for it (2)", "wherecheck -1"},
      {{"ZEM_DBMS_FAULT", "fail2:2"}},
      nullptr});
  return c;
}

class GatewayCases : public ::testing::TestWithParam<TestDb::Kind>, protected gwtest::ZemexecRun {
 protected:
  static void SetUpTestSuite() { ::prctl(PR_SET_CHILD_SUBREAPER, 1); }
  void SetUp() override { ASSERT_TRUE(prepare()); }
  void TearDown() override { gwtest::reap_all(); }

  // Runs one case: the database made and set up, the script run, its lines compared.
  void run(const Case& k) {
    SCOPED_TRACE(k.name);
    const std::string dir = root_ / ("work/" + std::string(k.name));
    ASSERT_EQ(::mkdir(dir.c_str(), 0700), 0);
    TestDb db(GetParam(), dir, "db");
    ASSERT_TRUE(db.error.empty()) << db.error;
    const std::string& setup = k.setup[GetParam() == TestDb::kSqlite ? 0 : 1];
    for (const std::string& s : split(setup, '\n'))
      if (!rtrim(s).empty()) db.cli(s);
    ASSERT_EQ(::mkdir((dir + "/ws").c_str(), 0700), 0);
    std::ofstream(dir + "/parcels.fix") << parcels(k.records);
    if (k.prepare) k.prepare(dir);
    ASSERT_EQ(gwtest::run_tool({std::string(MORVANE_BIN_DIR) + "/zemfix", "build", dir + "/parcels.fix", dir + "/ws"}), "");
    std::string script = replace_all(replace_all(k.script, "{db}", db.connect("db")), "{dir}", dir);
    start(script, k.env);
    ASSERT_EQ(wait(), 0) << gwtest::slurp(out_) << gwtest::slurp(root_ / "stderr");
    std::vector<std::string> got = lines();
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(got.back(), "AOK");
    got.pop_back();
    std::string all;
    for (const std::string& l : got) all += l + "\n";
    EXPECT_EQ(got.size(), k.expected.size()) << all;
    for (size_t i = 0; i < got.size() && i < k.expected.size(); ++i) {
      const std::string want = rtrim(replace_all(k.expected[i], "{dir}", dir));
      if (!want.empty() && want[0] == '~') EXPECT_NE(got[i].find(want.substr(1)), std::string::npos) << i << ": " << got[i];
      else EXPECT_EQ(rtrim(got[i]), want) << "line " << i;
    }
    if (k.check) k.check(db, dir, got);
  }
};

TEST_P(GatewayCases, Table) {
  for (const Case& k : cases()) run(k);
}

INSTANTIATE_TEST_SUITE_P(Backends, GatewayCases, ::testing::Values(TestDb::kSqlite, TestDb::kPostgres),
                         [](const ::testing::TestParamInfo<TestDb::Kind>& i) {
                           return i.param == TestDb::kSqlite ? std::string("Sqlite") : std::string("Postgres");
                         });

}  // namespace
