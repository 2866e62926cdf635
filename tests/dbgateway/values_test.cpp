// Values through the gateway on both back-ends, with zemexec as the session and the probe
// command as the feature library: a table a type, one row of values that are hard to carry
// (texts of several bytes a character, long texts, NUL bytes, wide decimals, NaN, dates before
// the common era, 64-bit integers). One column is written through a relate cursor that holds
// the whole row; every other column then reads back with the back-end's own tool (sqlite3,
// psql) byte for byte as before, and the written one holds the value put. Read through a select
// cursor, a value its item cannot carry is an error naming its column and row, never another
// value.
#include <gtest/gtest.h>
#include <sys/prctl.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "gateway.h"
#include "zemexec_run.h"

namespace {

using gwtest::TestDb;

// One table: its set-up on each back-end (statements a line), the columns read back, the
// column written (its number in the result, counting k as 0) with the probe's put words, and
// what the tool then shows of it on each back-end.
struct Table {
  const char* name;
  std::string setup[2];
  std::vector<std::string> columns;
  int written;
  std::string put;
  std::string shown[2];
};

const std::string kLong(1000, 'a');

// A value as SQLite's "typeof(c) || ':' || hex(c)" shows it.
std::string sq(const char* type, const std::string& text) {
  std::string h = std::string(type) + ":";
  for (unsigned char c : text) {
    char b[3];
    std::snprintf(b, sizeof b, "%02X", c);
    h += b;
  }
  return h;
}
// 120 characters of two bytes: 240 bytes, within a text column's 255.
std::string umlauts() {
  std::string s;
  for (int i = 0; i < 120; ++i) s += "\xc3\xa4";
  return s;
}

std::vector<Table> tables() {
  const std::string u = umlauts();
  return {
      {"texts",
       {"create table texts (k integer, vc varchar(10), ch char(4), tx text, lt text, nul text, w varchar(10));\n"
        "insert into texts values (1, 'J\xc3\xbcrgen L\xc3\xb6w', 'L\xc3\xb6we', '" + u + "', '" + kLong +
            "', cast(x'41004200' as text), 'x')",
        "create table texts (k integer, vc varchar(10), ch char(4), tx text, lt text, nul text, w varchar(10));\n"
        "insert into texts values (1, 'J\xc3\xbcrgen L\xc3\xb6w', 'L\xc3\xb6we', '" + u + "', '" + kLong +
            "', 'AB', 'x')"},
       {"vc", "ch", "tx", "lt", "nul", "w"},
       6,
       "t M\xc3\xbcller",
       {sq("text", "M\xc3\xbcller"), "M\xc3\xbcller"}},
      {"numbers",
       {"create table numbers (k integer, n numeric(30,10), s numeric(10,2), d double precision, b bigint, "
        "big bigint, i integer);\n"
        "insert into numbers values (1, '12345678901234567890.1234567890', 1234.50, 0.1, 5000000000, "
        "9007199254740993, 7)",
        "create table numbers (k integer, n numeric(30,10), s numeric(10,2), d double precision, b bigint, "
        "big bigint, i integer);\n"
        "insert into numbers values (1, 12345678901234567890.1234567890, 1234.50, 'NaN', 5000000000, "
        "9007199254740993, 7)"},
       {"n", "s", "d", "b", "big", "i"},
       6,
       "n 8",
       {sq("integer", "8"), "8"}},
      {"decimals",
       {"create table decimals (k integer, n numeric(30,10), s numeric(10,2));\n"
        "insert into decimals values (1, '12345678901234567890.1234567890', 1.25)",
        "create table decimals (k integer, n numeric(30,10), s numeric(10,2));\n"
        "insert into decimals values (1, 12345678901234567890.1234567890, 1.25)"},
       {"n", "s"},
       2,
       "n 1234.5",
       {sq("real", "1234.5"), "1234.50"}},
      {"dates",
       {"create table dates (k integer, d date, ad date, w date);\n"
        "insert into dates values (1, '4713-01-01 BC', '1999-12-31', '2000-01-01')",
        "create table dates (k integer, d date, ad date, w date);\n"
        "insert into dates values (1, '4713-01-01 BC', '1999-12-31', '2000-01-01')"},
       {"d", "ad", "w"},
       3,
       "n -440312",
       {sq("text", "0044-03-12 BC"), "0044-03-12 BC"}},
  };
}

class GatewayValues : public ::testing::TestWithParam<TestDb::Kind>, protected gwtest::ZemexecRun {
 protected:
  static void SetUpTestSuite() { ::prctl(PR_SET_CHILD_SUBREAPER, 1); }
  void SetUp() override { ASSERT_TRUE(prepare()); }
  void TearDown() override { gwtest::reap_all(); }

  bool sqlite() const { return GetParam() == TestDb::kSqlite; }
  // A column's value as the tool shows it, byte for byte: SQLite its storage class and bytes,
  // PostgreSQL its text.
  std::string shown(const TestDb& db, const std::string& table, const std::string& column) const {
    if (sqlite()) return db.cli("select typeof(" + column + ") || ':' || hex(" + column + ") from " + table);
    return db.cli("select " + column + "::text from " + table);
  }
  // The probe's output of a script on the database; the lines before "AOK".
  std::vector<std::string> run_script(const TestDb& db, const std::string& script) {
    start(gwtest::replace_all(script, "{db}", db.connect("db")));
    EXPECT_EQ(wait(), 0) << gwtest::slurp(out_) << gwtest::slurp(root_ / "stderr");
    std::vector<std::string> got = lines();
    EXPECT_FALSE(got.empty());
    if (!got.empty()) {
      EXPECT_EQ(got.back(), "AOK");
      got.pop_back();
    }
    return got;
  }
  std::unique_ptr<TestDb> make(const std::string& name, const std::string& setup) {
    const std::string dir = root_ / ("work/" + name);
    EXPECT_EQ(::mkdir(dir.c_str(), 0700), 0);
    auto db = std::make_unique<TestDb>(GetParam(), dir, "db");
    for (const std::string& s : gwtest::split(setup, '\n'))
      if (!gwtest::rtrim(s).empty()) db->cli(s);
    return db;
  }
};

// One column written through a cursor holding the whole row: the others read back byte for
// byte, the written one holds the value put.
TEST_P(GatewayValues, WriteOneColumnTheOthersStayByteEqual) {
  for (const Table& t : tables()) {
    SCOPED_TRACE(t.name);
    auto db = make(t.name, t.setup[sqlite() ? 0 : 1]);
    ASSERT_TRUE(db->error.empty()) << db->error;
    std::map<std::string, std::string> before;
    for (const std::string& c : t.columns) before[c] = shown(*db, t.name, c);
    const std::vector<std::string> got = run_script(
        *db, "{db}\nkeyed r db " + std::string(t.name) + " k 3 2\nseek r n 1\nput r " + std::to_string(t.written) + " " +
                 t.put + "\nupdate r\ncclose r\ncommit db\n");
    EXPECT_EQ(got, (std::vector<std::string>{"connect db 0", "keyed 0", "seek 0", "put 0", "update 0", "commit 0"}));
    for (size_t j = 0; j < t.columns.size(); ++j) {
      const std::string& c = t.columns[j];
      if (static_cast<int>(j) + 1 == t.written) {
        EXPECT_EQ(shown(*db, t.name, c), t.shown[sqlite() ? 0 : 1]) << "the column written, " << c;
      } else {
        EXPECT_EQ(shown(*db, t.name, c), before[c]) << "column " << c << " is as it was";
      }
    }
  }
}

// Read through a select cursor, every value that fits its item reads as it is (a 64-bit
// integer of 5e9, a date before the common era negated, a text of several bytes a character);
// one that does not (a text longer than its column, one with a NUL, a decimal wider than a
// double, an integer beyond 2^53) reads as nothing, after an error naming its column and row.
TEST_P(GatewayValues, ValuesThatDoNotFitTheirItemAreErrorsNamingColumnAndRow) {
  auto db = make("read",
                 "create table r (k integer, vc varchar(10), lt text, n numeric(30,10), b bigint, big bigint, d date);\n"
                 "insert into r values (1, 'J\xc3\xbcrgen L\xc3\xb6w', 'short', 1.5, 5000000000, 7, '4713-01-01 BC');\n"
                 "insert into r values (2, 'ok', '" + kLong + "', '12345678901234567890.1234567890', 2, "
                 "9007199254740993, '2005-03-05')");
  ASSERT_TRUE(db->error.empty()) << db->error;
  const std::vector<std::string> got =
      run_script(*db, "{db}\nselect s db select k, vc, lt, n, b, big, d from r order by k\nfetchall s\nclose s\n");
  std::vector<std::string> want = {
      "connect db 0", "select 0 cols 7", "row 1|J\xc3\xbcrgen L\xc3\xb6w|short|1.5|5000000000|7|-47130101",
      "The value of column lt in row 2 is not read: its text is longer than the column's width",
      "The value of column n in row 2 is not read: its number has more digits than an 8-byte floating value keeps",
      "The value of column big in row 2 is not read: its number has more digits than an 8-byte floating value keeps",
      "row 2|ok||0|2|0|20050305", "fetch end 100"};
  if (sqlite()) {
    // SQLite itself keeps the wide decimal as the nearest double when the row is inserted.
    want.erase(want.begin() + 4);
    want[5] = "row 2|ok||1.2345678901234567e+19|2|0|20050305";
    EXPECT_EQ(db->cli("select typeof(n) from r where k = 2"), "real");
  }
  EXPECT_EQ(got, want);
  if (sqlite()) {
    auto nul = make("nul", "create table z (k integer, t text);\ninsert into z values (1, cast(x'41004200' as text))");
    const std::vector<std::string> z = run_script(*nul, "{db}\nselect s db select k, t from z\nfetchall s\nclose s\n");
    EXPECT_EQ(z, (std::vector<std::string>{"connect db 0", "select 0 cols 2",
                                           "The value of column t in row 1 is not read: its text holds a NUL byte",
                                           "row 1|", "fetch end 100"}));
  }
}

// A statement waiting for a lock that another transaction holds ends after the same 5 seconds
// on both back-ends, with the same message; the holder's work is untouched.
TEST_P(GatewayValues, LockWaitsEndAlikeOnBothBackends) {
  auto db = make("locks", "create table t (a integer);\ninsert into t values (1)");
  ASSERT_TRUE(db->error.empty()) << db->error;
  // The other transaction: the back-end's tool reading its statements from a pipe held open.
  int in[2];
  ASSERT_EQ(::pipe(in), 0);
  const std::vector<std::string> tool =
      sqlite() ? std::vector<std::string>{"sqlite3", root_ / "work/locks/db.db"}
               : std::vector<std::string>{"psql", "-X", "-q", "-h", db->host(), "-U", "postgres", "-d", db->database()};
  const pid_t holder = ::fork();
  if (holder == 0) {
    ::dup2(in[0], 0);
    ::close(in[1]);
    const int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, 1);
    std::vector<char*> a;
    for (const std::string& w : tool) a.push_back(const_cast<char*>(w.c_str()));
    a.push_back(nullptr);
    ::execvp(a[0], a.data());
    ::_exit(127);
  }
  ::close(in[0]);
  const std::string hold = sqlite() ? "begin immediate;\ninsert into t values (2);\n"
                                    : "begin;\nlock table t in access exclusive mode;\ninsert into t values (2);\n";
  ASSERT_EQ(::write(in[1], hold.data(), hold.size()), static_cast<ssize_t>(hold.size()));
  // Until the holder has its lock (the tool's own session cannot begin a write, or the lock is
  // in the server's table of locks).
  auto held = [&] {
    return sqlite() ? db->cli("select 1 from t limit 1; begin immediate; select 'free'; rollback;") == "1"
                    : db->cli("select count(*) from pg_locks where relation = 't'::regclass and mode = "
                              "'AccessExclusiveLock' and granted") == "1";
  };
  bool locked = false;
  for (int i = 0; i < 3000 && !(locked = held()); ++i) ::usleep(10000);
  ASSERT_TRUE(locked) << "the other transaction holds its lock";
  const std::vector<std::string> got = run_script(*db, "{db}\nexecute db insert into t values (3)\n");
  EXPECT_EQ(got, (std::vector<std::string>{"connect db 0",
                                           "Lock wait timed out: another transaction has held the rows for 5 seconds; "
                                           "the statement was not run",
                                           "execute kind -1 cols 0"}));
  const std::string commit = "commit;\n";
  EXPECT_EQ(::write(in[1], commit.data(), commit.size()), static_cast<ssize_t>(commit.size()));
  ::close(in[1]);
  int ws = 0;
  ::waitpid(holder, &ws, 0);
  EXPECT_EQ(db->cli("select a from t order by a"), "1\n2");
}

INSTANTIATE_TEST_SUITE_P(Backends, GatewayValues, ::testing::Values(TestDb::kSqlite, TestDb::kPostgres),
                         [](const ::testing::TestParamInfo<TestDb::Kind>& i) {
                           return i.param == TestDb::kSqlite ? std::string("Sqlite") : std::string("Postgres");
                         });

}  // namespace
