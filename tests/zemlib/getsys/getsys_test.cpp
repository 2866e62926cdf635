// GET channels on hand-made tables: constants, items of every type, stacked items, a lookup
// table, shared table slots and their limits, the failures and the NUL-terminated bridges.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cmath>
#include <filesystem>
#include <string>

#include "ctxsys/ctxsys.h"
#include "getsys/getc.h"
#include "getsys/getsys.h"
#include "mobase/mes.h"
#include "zemfix/zemfix.h"

namespace {

// Builds a workspace from the text below once for the whole suite, then opens channels on its
// tables and checks the values, statuses and messages that come back. A channel is opened by
// GETOPN, read by record number through GETVAL or GETSTR, queried by GETINF and given up by
// GETCLS. Channels on the same table share a slot that counts its users. This state is global, so
// each test starts with GETINT and ends by closing the channels. The last test uses the
// NUL-terminated bridges, with fakes for the workspace locks.
const char* const kFixture = R"(
coverage roads double
  arc 1
    0 0, 1 1
  arc 2
    1 1, 2 2
  arc 3
    2 2, 3 3
  arc 4
    3 3, 4 4
  table aat
    item N       4   5  B  0
    item R       8  18  F  2
    item S       4  12  F  3
    item C       6   6  C  0
    item D       8   8  D  0
    item K       5   5  I  0
    item T       8   8  N  2
    rows
      10   1.25   0.5  "ab"    19990131      7   2.50
      15   2.5    1    "cd ef" 20240229    -12      -
      35   -0.125 2    ""      -             -      1
      20   3      4    "gh"    20000101      0   9.99
  end
end

table lut
  item N       4   5  B  0
  item VAL     8  18  F  1
  item NAME    6   6  C  0
  rows
    10  1.5  "ten"
    20  2.5  "twenty"
    30  3.5  "thirty"
end

table clut
  item C       6   6  C  0
  item VAL     4   5  B  0
  rows
    "ab"  1
end

table nlut
  item N       4   4  C  0
  item VAL     4   5  B  0
  rows
    "10"  1
end

table t1
  item V 4 5 B 0
  rows
    1
end
table t2
  item V 4 5 B 0
  rows
    2
end
table t3
  item V 4 5 B 0
  rows
    3
end
table t4
  item V 4 5 B 0
  rows
    4
end
table t5
  item V 4 5 B 0
  rows
    5
end
table t6
  item V 4 5 B 0
  rows
    6
end
)";

// Filled by SetUpTestSuite before the first test; the path helpers and the fixture build depend on
// it.
std::string ws_dir;

// The helpers open, val and str preset their outputs to values such as -5 and -1, so an expected 0
// must have been written by the call under test.
class Getsys : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    char tmpl[] = "/tmp/getsys_test.XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    ws_dir = tmpl;
    zemfix::build(zemfix::parse(kFixture, "getsys fixture"), ws_dir);
  }
  static void TearDownTestSuite() { std::filesystem::remove_all(ws_dir); }
  void SetUp() override { GETINT(); }
  void TearDown() override {
    // Goes through all channel numbers, open or not, so a test may leave channels open. Afterwards
    // no slot may have users left, which catches a lost count in any test.
    for (int32_t c = 1; c <= kGetChannels; ++c) GETCLS(c);
    for (int32_t s = 1; s <= kGetSlots; ++s) EXPECT_EQ(getsys.slot[s].users, 0);
  }
  static std::string cover() { return ws_dir + "/roads"; }
  static std::string table(const char* t) { return ws_dir + "/" + t; }
  static std::string last() {
    Ftext<512> t;
    int32_t n = 0;
    MESLST(t, n);
    return t.str();
  }
  // An empty cov means the roads coverage. File class 2 leads to its aat table, as the failure
  // messages show, while the plain tables are opened with class 0 and their own path.
  int32_t open(const std::string& item, const std::string& lookup = "", const std::string& litem = "",
               int32_t* status = nullptr, int32_t fclass = 2, const std::string& cov = "") {
    int32_t ch = -5, st = -5;
    GETOPN(ch, cov.empty() ? cover() : cov, fclass, item, lookup, litem, st);
    if (status) *status = st;
    return ch;
  }
  static double val(int32_t ch, int32_t r, int32_t* status = nullptr) {
    double v = -1;
    int32_t st = -5;
    GETVAL(ch, r, v, st);
    if (status) *status = st;
    return v;
  }
  // When the caller does not ask for the length, it is checked here against the text without
  // trailing blanks. Stacked items can end in a blank that counts, so such a caller must take the
  // length itself.
  static std::string str(int32_t ch, int32_t r, int32_t* status = nullptr, int32_t* length = nullptr) {
    Ftext<128> t;
    int32_t n = -1, st = -5;
    GETSTR(ch, r, t, n, st);
    if (status) *status = st;
    if (length)
      *length = n;
    else
      EXPECT_EQ(n, Fstr(t).lenchr());
    return t.str();
  }
};

TEST_F(Getsys, InitialiserSetsTheNumberFormat) {
  // Sets another format first, so the 99 below can only come from GETINT.
  CTXPRE(3);
  GETINT();
  EXPECT_EQ(VALCTX(15), 99.0f);
}

TEST_F(Getsys, Constants) {
  struct Case {
    const char* text;
    // Type 5 is a whole number and 6 a floating one. A decimal point gives 6 even for 12.0, and so
    // does size: 2147483646 is still 5, but -2147483647 and 3000000000 are 6.
    int32_t type;
    double value;
  } cases[] = {{"12", 5, 12}, {"12.0", 6, 12}, {"2.5", 6, 2.5}, {"-7", 5, -7}, {"3000000000", 6, 3e9},
               {"-2147483647", 6, -2147483647.0}, {"2147483646", 5, 2147483646}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    int32_t st = -5;
    int32_t ch = open(c.text, "", "", &st);
    ASSERT_EQ(st, 0);
    EXPECT_EQ(GETINF(ch, 9), kGetConstant);
    EXPECT_EQ(GETINF(ch, 3), c.type);
    // A constant gives its value for any record number used here, 0 included; on a table item,
    // record 0 can end the program.
    EXPECT_EQ(val(ch, 0, &st), c.value);
    EXPECT_EQ(st, 0);
    EXPECT_EQ(str(ch, 3, &st), c.text);
    GETCLS(ch);
  }
}

TEST_F(Getsys, ItemsOfEveryType) {
  int32_t st = -5;
  int32_t n = open("N", "", "", &st);
  ASSERT_EQ(st, 0);
  EXPECT_EQ(GETINF(n, 1), 4);
  EXPECT_EQ(GETINF(n, 12), 4);
  // The codes 12 and -3 get the same answer as code 1.
  EXPECT_EQ(GETINF(n, -3), 4);
  EXPECT_EQ(GETINF(n, 3), 5);
  EXPECT_EQ(GETINF(n, 10), 1);
  EXPECT_EQ(GETINF(n, 0), 0);
  EXPECT_EQ(GETINF(n, 11), 0);
  EXPECT_GT(GETINF(n, 2), 0);
  EXPECT_EQ(val(n, 2, &st), 15);
  EXPECT_EQ(str(n, 3), "35");

  int32_t r = open("R");
  EXPECT_EQ(GETINF(r, 3), 6);
  EXPECT_EQ(GETINF(r, 4), 18);
  EXPECT_EQ(val(r, 3), -0.125);
  EXPECT_EQ(str(r, 1), "1.25");  // the item's own two decimals
  CTXPRE(-1);  // a floating item by the context's format once it is not the full form
  EXPECT_EQ(str(r, 4), "3.");
  CTXPRE(99);

  int32_t k = open("K");
  EXPECT_EQ(val(k, 2), -12);
  EXPECT_EQ(str(k, 2), "-12");
  EXPECT_EQ(str(k, 3), "0");  // a blank text-stored number is 0

  int32_t c = open("C");
  EXPECT_EQ(str(c, 2, &st), "cd ef");
  EXPECT_EQ(st, 0);
  // A character item has no number: the value is 0 with status -2, so the status must be read to
  // tell this from a real 0.
  EXPECT_EQ(val(c, 2, &st), 0);
  EXPECT_EQ(st, -2);
  EXPECT_EQ(last(), "The QIRO item is not numeric.");

  int32_t d = open("D");
  EXPECT_EQ(GETINF(d, 3), 1);
  EXPECT_EQ(str(d, 1), "19990131");
  // The fixture marks this date with a dash, and it reads as an empty text.
  EXPECT_EQ(str(d, 3), "");
}

TEST_F(Getsys, RecordsThatCannotBeRead) {
  int32_t n = open("N");
  int32_t st = 0;
  // The table has four records, so 5 is just past the end. The value becomes 0, not the one from
  // an earlier read.
  EXPECT_EQ(val(n, 5, &st), 0);
  EXPECT_EQ(st, -10);
  EXPECT_EQ(str(n, 99, &st), "");
  EXPECT_EQ(st, -10);
  // A record number below 1 decodes the record read last, of this table only.
  EXPECT_EQ(val(n, 2), 15);
  EXPECT_EQ(val(n, -1, &st), 15);
  EXPECT_EQ(st, 0);
  int32_t t1 = open("V", "", "", nullptr, 0, table("t1"));
  // Makes t1 the table read last, so n no longer has a record to decode and the next call must
  // answer -3, not a value from the wrong table.
  EXPECT_EQ(val(t1, 1), 1);
  EXPECT_EQ(val(n, -1, &st), 0);
  EXPECT_EQ(st, -3);
  // Record 0 ends the program with code 1, where -1 just gave status -3. EXPECT_EXIT runs the call
  // in a child process, so the test itself goes on.
  EXPECT_EXIT(val(n, 0), ::testing::ExitedWithCode(1), "");
  Ftext<128> t;
  int32_t len = 0;
  EXPECT_EXIT(GETSTR(n, 0, t, len, st), ::testing::ExitedWithCode(1), "");
}

TEST_F(Getsys, ClosedChannels) {
  int32_t st = 0;
  EXPECT_EQ(val(3, 1, &st), 0);
  EXPECT_EQ(st, -1);
  EXPECT_EQ(last(), "Channel not open");
  // One above the highest channel, 20; it gets the same status -1 as a valid channel that is not
  // open.
  EXPECT_EQ(str(21, 1, &st), "");
  EXPECT_EQ(st, -1);
  EXPECT_EQ(GETINF(0, 1), 0);
  EXPECT_EQ(last(), "Illegal GETSYS channel number");
  EXPECT_EQ(GETINF(21, 1), 0);
  // Nothing is returned to compare here; the calls only have to come back with channel numbers out
  // of range.
  GETCLS(0);
  GETCLS(-4);
  GETOPT(-1);
  GETOPT(25);
}

TEST_F(Getsys, StackedItems) {
  int32_t st = -5;
  // The bar joins values directly, while the backslash also stays in the text: record 1 gives ab
  // and 7, then a backslash and the date.
  int32_t ch = open("C|K\\D", "lut", "VAL", &st);
  ASSERT_EQ(st, 0);
  EXPECT_EQ(GETINF(ch, 6), 0);  // stacked items take no lookup
  EXPECT_EQ(str(ch, 1), "ab7\\19990131");
  EXPECT_EQ(str(ch, 2), "cd ef-12\\20240229");
  int32_t len = 0;
  // The empty text takes the first place and the empty date the fourth, so the length is 4
  // although the trimmed text shows only three characters.
  EXPECT_EQ(str(ch, 3, &st, &len), " 0\\");  // empty values take one place each
  EXPECT_EQ(len, 4);
  EXPECT_EQ(val(ch, 1, &st), 0);  // the first item is the channel's type: character
  EXPECT_EQ(st, -2);
  GETCLS(ch);

  std::string many = "N";
  // Nineteen more make twenty items, the limit; the one added further down is the twenty-first.
  for (int i = 0; i < 19; ++i) many += "|N";
  ch = open(many, "", "", &st);
  EXPECT_EQ(st, 0);
  std::string tens;
  for (int i = 0; i < 20; ++i) tens += "10";
  EXPECT_EQ(str(ch, 1), tens);
  GETCLS(ch);
  many += "|N";
  ch = open(many, "", "", &st);
  EXPECT_EQ(st, -2);
  EXPECT_EQ(ch, 0);
  EXPECT_EQ(last(), "Maximum number of stacked items exceeds limit of 20");
  ch = open("N|X", "", "", &st);
  EXPECT_EQ(st, -2);
  EXPECT_EQ(last(), "X does not exist within roads.aat");
}

TEST_F(Getsys, LookupTable) {
  int32_t st = -5;
  // The value of N is looked up in the N items of the table lut, and VAL of the record found is
  // returned.
  int32_t ch = open("N", table("lut"), "VAL", &st);
  ASSERT_EQ(st, 0);
  EXPECT_EQ(GETINF(ch, 5), 5);
  EXPECT_EQ(GETINF(ch, 6), 3);
  EXPECT_GT(GETINF(ch, 7), 0);
  EXPECT_EQ(GETINF(ch, 8), 6);
  EXPECT_EQ(val(ch, 1), 1.5);   // 10: its own record
  EXPECT_EQ(val(ch, 2), 2.5);   // 15: the record of 20, before which it stands
  EXPECT_EQ(val(ch, 4), 2.5);   // 20
  // Sets the severity to 0 first, so the 1 read below belongs to this lookup.
  MESSET(0);
  EXPECT_EQ(val(ch, 3, &st), 3.5);  // 35: beyond every key, the last record, with a warning
  EXPECT_EQ(st, 0);
  EXPECT_EQ(MESSEV(), 1);
  // The number is the search position: 4, one beyond the last of the keys 10, 20, 30.
  EXPECT_NE(last().find("Attribute value for record 4 exceeds lookup table"), std::string::npos) << last();
  EXPECT_NE(last().find("Last record (# 3) in lookup table will be used"), std::string::npos) << last();
  EXPECT_EQ(str(ch, 2), "2.5");
  GETCLS(ch);

  ch = open("N", table("lut"), "NAME", &st);
  ASSERT_EQ(st, 0);
  EXPECT_EQ(str(ch, 2), "twenty");
  // The item looked up decides the type: N is numeric, but NAME is text, so a number is refused.
  EXPECT_EQ(val(ch, 2, &st), 0);
  EXPECT_EQ(st, -2);
  EXPECT_EQ(last(), "The QIRO item is not numeric.");
}

TEST_F(Getsys, OpeningFailures) {
  struct Case {
    std::string cover;
    int32_t fclass;
    // The lookup goes by name, so the opened item must also exist in the lookup table: K fails
    // with lut although VAL is there.
    std::string item, lookup, litem;
    int32_t status;
    std::string message;
  } cases[] = {
      {cover(), 100, "N", "", "", -1, "Invalid coverage type (GETOPE)"},
      {cover(), 3, "N", "", "", -2, "Cannot open QIRO file roads.pat"},
      {table("nothere"), 0, "N", "", "", -2, "Cannot open QIRO file nothere"},
      {cover(), 2, "NOPE", "", "", -2, "NOPE does not exist within roads.aat"},
      {cover(), 2, "rel//N", "", "", -2, "rel//N does not exist within roads.aat"},
      {cover(), 2, "N", table("nolut"), "VAL", -2, "Cannot open QIRO file " + table("nolut")},
      {cover(), 2, "K", table("lut"), "VAL", -2, "K does not exist within " + table("lut")},
      {cover(), 2, "N", table("lut"), "NOVAL", -2, "NOVAL does not exist within " + table("lut")},
      {cover(), 2, "N", table("clut"), "VAL", -2, "N does not exist within " + table("clut")},
      {cover(), 2, "C", table("lut"), "VAL", -2, "C does not exist within " + table("lut")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.item + " " + c.lookup);
    int32_t st = 0;
    int32_t ch = open(c.item, c.lookup, c.litem, &st, c.fclass, c.cover);
    EXPECT_EQ(st, c.status);
    EXPECT_EQ(ch, 0);
    EXPECT_EQ(last(), c.message);
    // Several cases fail only after the first table was found, so its slot must be given back as
    // well.
    for (int32_t s = 1; s <= kGetSlots; ++s) EXPECT_EQ(getsys.slot[s].users, 0);
    for (int32_t k = 1; k <= kGetChannels; ++k) EXPECT_EQ(getsys.chan[k].table, 0);
  }
}

TEST_F(Getsys, KeysOfTheSameKind) {
  int32_t st = -5;
  int32_t ch = open("C", table("clut"), "VAL", &st);  // character item, character key
  EXPECT_EQ(st, 0);
  GETCLS(ch);
  // Both tables have an item N, but it is text in nlut and a number in the coverage, so sharing
  // the name is not enough.
  EXPECT_EQ(open("N", table("nlut"), "VAL", &st), 0);  // numeric item, character key
  EXPECT_EQ(st, -2);
  EXPECT_EQ(last(), "N is character in one file and numeric in the other");
}

TEST_F(Getsys, SharedSlotsAndTheirLimits) {
  int32_t a = open("N"), b = open("R");
  EXPECT_EQ(GETINF(a, 9), GETINF(b, 9));
  // Two items of one table take two channels but a single slot, which counts both.
  EXPECT_EQ(getsys.slot[1].users, 2);
  GETOPT(a);
  GETOPT(b);
  GETCLS(a);
  // Closing the first channel must leave the shared table open for the second.
  EXPECT_EQ(val(b, 1), 1.25);
  EXPECT_EQ(getsys.slot[1].users, 1);
  // Five tables at once: a sixth distinct one finds no free slot.
  for (const char* t : {"t1", "t2", "t3", "t4"}) {
    int32_t st = -5;
    // The channel is left open on purpose: with roads in use, these four tables fill all five
    // slots. TearDown closes them.
    open("V", "", "", &st, 0, table(t));
    EXPECT_EQ(st, 0) << t;
  }
  int32_t st = 0;
  EXPECT_EQ(open("V", "", "", &st, 0, table("t5")), 0);
  EXPECT_EQ(st, -1);
  EXPECT_EQ(last(), "No free channels");
  // Channels on tables already open still come, up to twenty.
  int32_t opened = 5;
  while (open("N", "", "", &st) > 0) ++opened;
  // The count starts at 5 for the channel on R and the four on t1 to t4, and each further success
  // adds one. Running out of channels gives the same message as running out of slots.
  EXPECT_EQ(opened, kGetChannels);
  EXPECT_EQ(st, -1);
  EXPECT_EQ(last(), "No free channels");
}

// Fakes of the workspace subsystem's lock entries and message switch.
int32_t last_switch = -1, last_access = 0, last_unlock = 0;
// The fakes note their last arguments in these variables, so the test can see what a bridge passed
// on.
std::string last_name;

}  // namespace

// The fakes stand outside the unnamed namespace because the bridges in other files must be able to
// link to them.
void MESSAG(const int32_t& on) { last_switch = on; }
void LOCK_LAYER(Fstr name, const int32_t& access, const int32_t&, int32_t& channel, int32_t& status) {
  last_name = name.str();
  last_access = access;
  channel = 7;
  // Only this one name is refused, which lets the test see both the channel and the failure from
  // lklyrC.
  status = name.str() == "db.lib.missing" ? -1 : 0;
}
void UNLOCK_LAYER(const int32_t& channel) { last_unlock = channel; }
void LOCK_QIRO(Fstr name, const int32_t& access, const int32_t&, int32_t& channel, int32_t& status) {
  last_name = name.str();
  last_access = access;
  channel = 3;
  // Access 2 fails although a channel was set, so the bridge must return the status and not the 3.
  status = access == 2 ? -2 : 0;
}
// Stored negated, so an unlock that went to the layer routine by mistake would show.
void UNLOCK_QIRO(const int32_t& channel) { last_unlock = -channel; }

namespace {

TEST_F(Getsys, Bridges) {
  getintC();
  // Returns the channel itself, or the negative status on failure, so a result above 0 means it is
  // open.
  int32_t ch = getopnC(cover().c_str(), 2, "N", "", "");
  ASSERT_GT(ch, 0);
  double v = 0;
  EXPECT_EQ(getvalC(ch, 4, &v), 0);
  EXPECT_EQ(v, 20);
  EXPECT_EQ(getinfC(ch, 1), 4);
  char buf[4];
  EXPECT_EQ(getstrC(ch, 3, buf, sizeof buf), 0);
  EXPECT_STREQ(buf, "35");
  getclsC(ch);
  EXPECT_EQ(getvalC(ch, 1, &v), -1);
  // The lookup names may be null here; the failure is still the missing item's -2.
  EXPECT_EQ(getopnC(cover().c_str(), 2, "NOPE", nullptr, nullptr), -2);

  int32_t c2 = 0;
  // Unlike getopnC, this returns the status and hands the channel back through the pointer.
  EXPECT_EQ(getopeC(&c2, cover().c_str(), 2, " ", "C", "", ""), 0);
  EXPECT_GT(c2, 0);
  char small[3];
  // The value is "cd ef"; a buffer of three keeps two characters and the closing NUL, and the
  // status is still 0.
  EXPECT_EQ(getstrC(c2, 2, small, sizeof small), 0);
  EXPECT_STREQ(small, "cd");  // cut to the buffer
  getclsC(c2);

  // The 5 reaches the message switch as 1, so the bridge does not pass the number on as it is.
  messagC(5);
  EXPECT_EQ(last_switch, 1);
  messagC(0);
  EXPECT_EQ(last_switch, 0);
  EXPECT_EQ(lklyrC("db.lib.layer", 2, 0), 7);
  EXPECT_EQ(last_name, "db.lib.layer");
  EXPECT_EQ(last_access, 2);
  EXPECT_EQ(lklyrC("db.lib.missing", 1, 0), -1);
  ulklyrC(4);
  EXPECT_EQ(last_unlock, 4);
  EXPECT_EQ(lkqirC("db!owner!tab", 1, 0), 3);
  EXPECT_EQ(lkqirC("db!owner!tab", 2, 0), -2);
  ulkqirC(5);
  EXPECT_EQ(last_unlock, -5);
  EXPECT_EQ(tilstbC("a", "b", 0, 0, 0.5, 1), -1);
}

}  // namespace
