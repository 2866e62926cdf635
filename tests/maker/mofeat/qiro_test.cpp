// QIRO tables: names, definition and items, records, decoding, sort and binary search,
// temporary names, erasing, raw data files and the directory file.
#include "mofeat/qiro.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "mofeat/cover.h"
#include "mofeat/mtidx.h"
#include "mofeat/qraw.h"
#include "workspace.h"

namespace {

using namespace mofeat;

using Def = std::vector<int32_t>;
// The first four words are type, width in bytes, output width and decimals. A decoding descriptor
// holds them in another order, behind the start byte: start, width, type, output width, decimals.
const Def kInt = {5, 4, 5, 0, 4, 0, -1, -1, -1, -1, 0};
const Def kSingle = {6, 4, 12, 3, 4, 0, -1, -1, -1, -1, 0};
// Five decimals and an output width of 18 affect only the decoded text; the record itself holds
// the 8 bytes of the double.
const Def kDouble = {6, 8, 18, 5, 4, 0, -1, -1, -1, -1, 0};

// A record built field by field.
struct Rec {
  // The fields lie back to back without alignment padding, so their order and widths must match
  // the items of the table the record goes into.
  std::string b;
  Rec& i(int32_t v) { return raw(&v, 4); }
  Rec& f(float v) { return raw(&v, 4); }
  Rec& d(double v) { return raw(&v, 8); }
  // Text is padded with blanks or cut to exactly n bytes, so the fields behind it keep their
  // place.
  Rec& t(const std::string& s, size_t n) {
    std::string x = s;
    x.resize(n, ' ');
    b += x;
    return *this;
  }
  Rec& raw(const void* p, size_t n) {
    b.append(static_cast<const char*>(p), n);
    return *this;
  }
  // The extra word covers the bytes that the division drops: a record of 14 bytes gives 14 / 4 + 1
  // = 4 words, or 16 bytes, and the tail is zero. An empty record still gives one word.
  std::vector<int32_t> words() const {
    std::vector<int32_t> w(b.size() / 4 + 1, 0);
    std::memcpy(w.data(), b.data(), b.size());
    return w;
  }
};

// The tests work on a qiro directory inside the workspace. The helpers check the status of each
// call themselves, except open, which hands a failure back to the test.
class Qiro : public Workspace {
 protected:
  std::string qdir() const { return at("qiro"); }
  // Creates a table and adds the items in the order given, which fixes their byte positions. With
  // a template handle in tmpl the table starts with that table's items, so items may be empty. The
  // table comes back open, and the caller closes it.
  int32_t define(const std::string& table, const std::vector<std::pair<std::string, Def>>& items,
                 int32_t tmpl = 0) {
    int32_t h = 0, st = 1;
    INFDEF(Fstr(table), Fstr(qdir()), Fstr("ZEM"), tmpl, h, st);
    EXPECT_EQ(st, 0);
    for (auto& [name, def] : items) {
      INFADI(h, Fstr(name), Fstr(""), Fstr(""), def.data(), kAddLast, st);
      EXPECT_EQ(st, 0) << name;
    }
    return h;
  }
  // A failed ASSERT leaves only this helper, not the calling test, which goes on with its next
  // line.
  void put(int32_t h, int32_t n, const Rec& r) {
    int32_t st = 1;
    auto w = r.words();
    INFPUT(h, n, w.data(), st);
    ASSERT_EQ(st, 0);
  }
  // Gives one number for both outcomes: the handle on success, otherwise the status. Failures here
  // are negative, so callers test for a result above zero or for a given status such as -1.
  int32_t open(const std::string& table, int32_t access, int32_t& nrec, int32_t& reclen) {
    int32_t h = 0, st = 1;
    VIVIRU(Fstr(table), Fstr(qdir()), Fstr("ZEM"), access, h, nrec, reclen, st);
    return st == 0 ? h : st;
  }
  // Reads one item of one record by the full path: find the item's descriptor by name, fetch the
  // record, decode the bytes the descriptor points at. The buffer of 1024 words limits this to
  // records of 4096 bytes.
  double value(int32_t h, int32_t recno, const std::string& item) {
    int32_t desc[kItemDesc], found = 0, st = 1;
    INFEXI(h, Fstr(item), static_cast<int32_t>(item.size()), desc, found);
    EXPECT_EQ(found, 1) << item;
    std::vector<int32_t> rec(1024);
    INFGET(h, recno, rec.data(), st);
    EXPECT_EQ(st, 0);
    double v = 0;
    Ftext<320> text;
    INFDEC(rec.data(), desc, v, text, st);
    EXPECT_EQ(st, 0);
    return v;
  }
};

TEST_F(Qiro, TableNames) {
  Ftext<128> dir;
  Ftext<8> word;
  Ftext<32> table;
  INFPTH(Fstr("/data/West/Weights"), dir, word, table);
  EXPECT_EQ(dir.str(), "/data/West/qiro");
  EXPECT_EQ(word.str(), "ZEM");
  EXPECT_EQ(table.str(), "weights");
  // Without a directory part the result is relative, plain "qiro", and an extension in the name is
  // kept.
  INFPTH(Fstr("codes.lut"), dir, word, table);
  EXPECT_EQ(dir.str(), "qiro");
  EXPECT_EQ(table.str(), "codes.lut");
  // 40 characters do not fit the 32 of a table name; the name comes back empty rather than cut, so
  // it cannot match another table.
  INFPTH(Fstr("/ws/" + std::string(40, 'a')), dir, word, table);
  EXPECT_EQ(table.str(), "");
  INFARC(Fstr("/data/West/Roads"), dir, word, table);
  EXPECT_EQ(dir.str(), "/data/West/qiro");
  EXPECT_EQ(table.str(), "roads");

  struct NameCase {
    int32_t kind;
    const char* want;
  };
  Ftext<32> out;
  int32_t st = 1;
  // A kind without a table gives both an empty name and status -2, so the expected status follows
  // from whether a name is wanted.
  for (auto c :
       {NameCase{1, "roads.pat"}, NameCase{2, "roads.aat"}, NameCase{5, "roads.tic"}, NameCase{9, ""},
        NameCase{10, "roads.trn"}, NameCase{11, "roads.add"}, NameCase{12, ""}}) {
    INFNAM(Fstr("ROADS"), c.kind, out, st);
    EXPECT_EQ(out.str(), c.want) << c.kind;
    EXPECT_EQ(st, *c.want ? 0 : -2);
  }
  // The subclass counts only for the kinds that have one: kind 7 appends "Rail" in lower case to
  // "sec", while kinds 1 to 3 ignore it.
  for (auto c : {NameCase{1, "roads.pat"}, NameCase{3, "roads.pat"}, NameCase{2, "roads.aat"},
                 NameCase{7, "roads.secrail"}, NameCase{11, "roads.patrail"}, NameCase{99, ""}}) {
    INFCOV(Fstr("roads"), c.kind, Fstr("Rail"), out);
    EXPECT_EQ(out.str(), c.want) << c.kind;
  }
  Ftext<16> item;
  FATITM(Fstr("/ws/roads"), 1, item);
  EXPECT_EQ(item.str(), "ROADS#");
  FATITM(Fstr("/ws/roads"), 2, item);
  EXPECT_EQ(item.str(), "ROADS-ID");
  // Item names hold 16 characters, and the coverage name is cut to leave room for the ending: 13
  // characters before "-ID", 15 before "#".
  FATITM(Fstr("/ws/averyverylongname"), 2, item);
  EXPECT_EQ(item.str(), "AVERYVERYLONG-ID");
  FATITM(Fstr("/ws/averyverylongname"), 1, item);
  EXPECT_EQ(item.str(), "AVERYVERYLONGNA#");
}

TEST_F(Qiro, DefineAddAndReadBack) {
  // The point attribute table of a point coverage as SALVIN defines it.
  int32_t h = define(
      "pts.pat",
      {{"AREA", kDouble}, {"PERIMETER", kDouble}, {"PTS#", kInt}, {"PTS-ID", kInt}, {"GRID-CODE", kSingle}});
  // Values differ from record to record, so reading a wrong record shows. The multiples of 1.5 are
  // exact in single precision and can be compared with ==.
  for (int32_t n = 1; n <= 3; ++n) put(h, n, Rec().d(0).d(0).i(n).i(n * 10).f(n * 1.5f));
  INFCLS(h);
  int32_t nrec = 0, reclen = 0;
  // Opened in upper case although defined in lower case: table names are matched without regard to
  // case.
  h = open("PTS.PAT", 1, nrec, reclen);
  ASSERT_GT(h, 0);
  EXPECT_EQ(nrec, 3);
  // Two doubles, two integers and a single: 8 + 8 + 4 + 4 + 4 = 28 bytes.
  EXPECT_EQ(reclen, 28);
  int32_t desc[kItemDesc], found = 0;
  INFEXI(h, Fstr("pts-id"), 6, desc, found);
  EXPECT_EQ(found, 1);
  // Start bytes count from 1: PTS-ID lies behind 8 + 8 + 4 = 20 bytes and so starts at 21.
  EXPECT_EQ(std::vector<int32_t>(desc, desc + kItemDesc), (std::vector<int32_t>{21, 4, 5, 5, 0}));
  INFEXI(h, Fstr("PTS-IDX"), 6, desc, found);  // only the first `length` characters count
  EXPECT_EQ(found, 1);
  INFEXI(h, Fstr("NOPE"), 4, desc, found);
  EXPECT_EQ(found, 0);
  // A name with a relate prefix is not taken for the plain item PTS#, which this table does hold.
  INFEX2(h, Fstr("rel//PTS#"), 9, desc, found);
  EXPECT_EQ(found, 0);
  EXPECT_EQ(value(h, 2, "PTS-ID"), 20);
  EXPECT_EQ(value(h, 3, "GRID-CODE"), 4.5);
  Ftext<16> name;
  int32_t def[kItemDef], st = 1;
  INFITM(h, 5, name, def, st);
  EXPECT_EQ(name.str(), "GRID-CODE");
  EXPECT_EQ(std::vector<int32_t>(def, def + kItemDef), kSingle);
  // Ordinals run from 1 to the number of items, here 5; the next one gives -1.
  INFITM(h, 6, name, def, st);
  EXPECT_EQ(st, -1);
  int32_t v = 0;
  INFINF(h, 2, v);
  EXPECT_EQ(v, 28);
  INFINF(h, 6, v);
  EXPECT_EQ(v, 3);
  INFINF(h, 16, v);
  EXPECT_EQ(v, 0);
  INFOPT(h, 0, 3);
  std::vector<int32_t> rec(8);
  // Direct reads accept only existing records: 4 is one past the last, and -1 is no record at all.
  INFGET(h, 4, rec.data(), st);
  EXPECT_EQ(st, -2);
  INFGET(h, -1, rec.data(), st);
  EXPECT_EQ(st, -2);
  // Record 0 walks the table's selection: with no selection slot, every record, then the end.
  for (int32_t i = 1; i <= 3; ++i) {
    INFGET(h, 0, rec.data(), st);
    EXPECT_EQ(st, 0) << i;
  }
  // Status 1 marks the end of the walk and is kept apart from the negative error codes.
  INFGET(h, 0, rec.data(), st);
  EXPECT_EQ(st, 1);
  INFPUT(h, 1, rec.data(), st);
  EXPECT_EQ(st, -2);  // read-only
  INFCLS(h);
  // A closed handle is refused with -1, unlike the -2 of a bad record number on an open one.
  INFGET(h, 1, rec.data(), st);
  EXPECT_EQ(st, -1);

  // Update: a rewritten record stays; a record beyond the end extends the table.
  h = open("pts.pat", 2, nrec, reclen);
  put(h, 2, Rec().d(5).d(6).i(2).i(99).f(0));
  // Writing record 6 to a table of 3 also creates records 4 and 5.
  put(h, 6, Rec().d(0).d(0).i(6).i(60).f(0));
  INFCLS(h);
  h = open("pts.pat", 1, nrec, reclen);
  EXPECT_EQ(nrec, 6);
  EXPECT_EQ(value(h, 2, "PTS-ID"), 99);
  EXPECT_EQ(value(h, 4, "PTS-ID"), 0);  // the gap holds empty records
  INFCLS(h);
}

TEST_F(Qiro, ItemsRefusedAndInsertedFirst) {
  int32_t h = define("t.tab", {{"A", kInt}}), st = 0;
  struct Bad {
    const char* name;
    Def def;
  };
  // In order: a name already in the table, an empty name, a blank inside the name, 17 characters
  // where 16 fit, an unknown type, then widths that do not suit an integer, a floating-point
  // number and a date.
  for (auto& b :
       {Bad{"A", kInt}, Bad{"", kInt}, Bad{"B C", kInt}, Bad{"TOOLONGNAMEOFITEM", kInt},
        Bad{"T7", {7, 4, 5, 0, 4, 0, -1, -1, -1, -1, 0}}, Bad{"W3", {5, 3, 5, 0, 4, 0, -1, -1, -1, -1, 0}},
        Bad{"F2", {6, 2, 5, 0, 4, 0, -1, -1, -1, -1, 0}}, Bad{"D7", {1, 7, 8, 0, 4, 0, -1, -1, -1, -1, 0}}}) {
    INFADI(h, Fstr(b.name), Fstr(""), Fstr(""), b.def.data(), kAddLast, st);
    EXPECT_EQ(st, -2) << b.name;
  }
  // The position argument is checked as well: 5 is refused although name and definition are good.
  INFADI(h, Fstr("B"), Fstr(""), Fstr(""), kInt.data(), 5, st);
  EXPECT_EQ(st, -2);
  INFCLS(h);

  // A code table made from a template, with an identifier item put in front of its items.
  const Def text256 = {2, 256, 256, -1, 4, 0, -1, -1, -1, -1, 0};
  // The template must still be open when INFDEF takes its items, so it is closed only after that
  // call.
  int32_t tmpl = define("etak.def", {{"RECORD", text256}});
  put(tmpl, 1, Rec().t("kept", 256));
  h = 0;
  INFDEF(Fstr("lines.acode"), Fstr(qdir()), Fstr("ZEM"), tmpl, h, st);
  ASSERT_EQ(st, 0);
  INFCLS(tmpl);
  const Def id = {5, 4, 5, -1, 4, 0, -1, -1, -1, -1, 0};
  // The last name given here, $RECNO, is an alternate one; the value is looked up by it below.
  INFADI(h, Fstr("LINES-ID"), Fstr(""), Fstr("$RECNO"), id.data(), kAddFirst, st);
  ASSERT_EQ(st, 0);
  put(h, 1, Rec().i(17).t("D 000001", 256));
  INFCLS(h);
  int32_t nrec = 0, reclen = 0;
  h = open("lines.acode", 1, nrec, reclen);
  // The new 4-byte item and the 256 bytes of RECORD make 260.
  EXPECT_EQ(reclen, 260);
  EXPECT_EQ(nrec, 1);  // the template's records are not copied
  EXPECT_EQ(value(h, 1, "$RECNO"), 17);
  int32_t desc[kItemDesc], found = 0;
  INFEXI(h, Fstr("RECORD"), 6, desc, found);
  // RECORD started at byte 1 in the template; the 4-byte item in front moves it to 5.
  EXPECT_EQ(desc[0], 5);
  INFCLS(h);

  // Inserting first into a table that holds records moves their bytes behind the new item.
  h = define("grow.tab", {{"V", kInt}});
  put(h, 1, Rec().i(42));
  INFADI(h, Fstr("FIRST"), Fstr(""), Fstr(""), kInt.data(), kAddFirst, st);
  EXPECT_EQ(value(h, 1, "V"), 42);
  // Records written before the item was added read as zero in it.
  EXPECT_EQ(value(h, 1, "FIRST"), 0);
  INFCLS(h);
}

TEST_F(Qiro, DecodeResultsAndErrors) {
  struct Case {
    const char* name;
    std::string bytes;
    std::vector<int32_t> desc;  // start, width, type, output width, decimals
    int32_t status;
    double value;
    const char* text;
  };
  float nan = std::numeric_limits<float>::quiet_NaN();
  // Blank numeric text counts as 0, and a D exponent is accepted. Text that is no number is an
  // error for the numeric text types 3 and 4, but for a character item it only gives the value 0
  // with status 0. Decimals of -1 ask for the shortest text of a floating-point number.
  const Case cases[] = {
      {"binary int", Rec().i(-12).b, {1, 4, 5, 5, 0}, 0, -12, "-12"},
      {"binary short", Rec().raw("\xfe\xff", 2).b, {1, 2, 5, 5, 0}, 0, -2, "-2"},
      {"single", Rec().f(2.5f).b, {1, 4, 6, 12, 3}, 0, 2.5, "2.500"},
      {"double shortest", Rec().d(0.1).b, {1, 8, 6, 18, -1}, 0, 0.1, "0.1"},
      {"text int", Rec().t("  42", 4).b, {1, 4, 3, 4, 0}, 0, 42, "42"},
      {"text int blank", Rec().t("", 4).b, {1, 4, 3, 4, 0}, 0, 0, "0"},
      {"text int fraction", Rec().t("1.5", 4).b, {1, 4, 3, 4, 0}, -2, 0, ""},
      {"text number", Rec().t("-3.25E1", 8).b, {1, 8, 4, 8, 2}, 0, -32.5, "-32.50"},
      {"text number D exponent", Rec().t("1D2", 4).b, {1, 4, 4, 8, 0}, 0, 100, "100"},
      {"text number bad", Rec().t("abc", 4).b, {1, 4, 4, 8, 2}, -2, 0, ""},
      {"character", Rec().t("Main St", 10).b, {1, 10, 2, 10, -1}, 0, 0, "Main St   "},
      {"character numeric", Rec().t(" 7.5", 4).b, {1, 4, 2, 4, -1}, 0, 7.5, " 7.5"},
      {"date", Rec().t("20240131", 8).b, {1, 8, 1, 8, 0}, 0, 20240131, "20240131"},
      {"date bad", Rec().t("2024-01", 8).b, {1, 8, 1, 8, 0}, -2, 0, "2024-01 "},
      {"float not finite", Rec().f(nan).b, {1, 4, 6, 12, 3}, -2, 0, ""},
      {"illegal type", Rec().i(1).b, {1, 4, 7, 5, 0}, -1, 0, ""},
      {"illegal width", Rec().i(1).b, {1, 3, 5, 5, 0}, -1, 0, ""},
      {"illegal start", Rec().i(1).b, {0, 4, 5, 5, 0}, -1, 0, ""},
  };
  for (auto& c : cases) {
    std::vector<int32_t> rec((c.bytes.size() + 3) / 4 + 1, 0);
    std::memcpy(rec.data(), c.bytes.data(), c.bytes.size());
    // The start values lie outside the expected results, so an output that INFDEC leaves untouched
    // fails the comparison.
    double v = -1;
    int32_t st = 9;
    Ftext<320> text;
    INFDEC(rec.data(), c.desc.data(), v, text, st);
    EXPECT_EQ(st, c.status) << c.name;
    // Value and text are compared only on success; in the failing rows only the status counts.
    if (st == 0) {
      EXPECT_EQ(v, c.value) << c.name;
      // The expected text loses its trailing blanks first, because str() gives the text without
      // them: "Main St   " is compared as "Main St".
      EXPECT_EQ(text.str(), std::string(c.text).substr(0, std::string(c.text).find_last_not_of(' ') + 1))
          << c.name;
    }
  }
}

TEST_F(Qiro, SortAndBinarySearch) {
  // A weight table: CODE and WEIGHT, unsorted, one code twice.
  int32_t user = define("weights", {{"CODE", kInt}, {"WEIGHT", kDouble}});
  const int32_t codes[] = {30, 10, 20, 20, 5};
  // The weight tells the original record: record 1 holds 0.5, record 2 holds 1.5 and so on, which
  // makes the order of equal codes visible after the sort.
  for (int32_t i = 0; i < 5; ++i) put(user, i + 1, Rec().i(codes[i]).d(i + 0.5));
  INFCLS(user);

  int32_t nrec = 0, reclen = 0, st = 1;
  user = open("weights", 1, nrec, reclen);
  Ftext<32> tmp("xyz");
  // The argument goes in as the prefix and comes back as the full name: "xyz", a dollar sign and
  // six more characters, 10 in all.
  INFTMP(tmp, Fstr(qdir()), Fstr("ZEM"), st);
  ASSERT_EQ(st, 0);
  EXPECT_EQ(tmp.str().substr(0, 4), "xyz$");
  EXPECT_EQ(tmp.str().size(), 10u);
  int32_t sorted = 0;
  // The unsorted table is the template, so source and target have the same record layout.
  INFDEF(tmp, Fstr(qdir()), Fstr("ZEM"), user, sorted, st);
  ASSERT_EQ(st, 0);
  Ftext<32> keys("CODE");
  INFSRT(user, sorted, keys, st);
  ASSERT_EQ(st, 0);
  INFCLS(user);
  std::vector<double> order, weights;
  for (int32_t r = 1; r <= 5; ++r) {
    order.push_back(value(sorted, r, "CODE"));
    weights.push_back(value(sorted, r, "WEIGHT"));
  }
  EXPECT_EQ(order, (std::vector<double>{5, 10, 20, 20, 30}));
  EXPECT_EQ(weights, (std::vector<double>{4.5, 1.5, 2.5, 3.5, 0.5}));  // equal codes keep their order

  int32_t desc[kItemDesc], found = 0, recno = 0;
  INFEXI(sorted, Fstr("CODE"), 4, desc, found);
  struct Search {
    double value;
    int32_t found, recno;
  };
  // A missing value gives the record where it would have to go: 15 falls before the first 20, at
  // record 3, and 35 one past the end, at 6. Of equal values the first is found, so 20 gives 3 and
  // not 4.
  for (auto s : {Search{10, 1, 2}, Search{20, 1, 3}, Search{15, 0, 3}, Search{35, 0, 6}, Search{1, 0, 1},
                 Search{30, 1, 5}}) {
    INFBIN(sorted, desc, s.value, found, recno);
    EXPECT_EQ(found, s.found) << s.value;
    EXPECT_EQ(recno, s.recno) << s.value;
  }

  // The temporary table's name round-trips through INFFTI and INFPTH, then it is erased.
  Ftext<128> full, dir;
  Ftext<8> word;
  Ftext<32> table;
  INFFTI(sorted, full, st);
  ASSERT_EQ(st, 0);
  INFPTH(full, dir, word, table);
  EXPECT_EQ(dir.str(), qdir());
  EXPECT_EQ(table.str(), tmp.str());
  INFCLS(sorted);
  INFERS(table, dir, word, st);
  EXPECT_EQ(st, 0);
  EXPECT_LT(open(tmp.str(), 1, nrec, reclen), 0);
  // Erasing a table that is already gone gives -1.
  INFERS(table, dir, word, st);
  EXPECT_EQ(st, -1);

  // Errors: an unknown key, no keys, a read-only target.
  user = open("weights", 1, nrec, reclen);
  int32_t other = open("weights", 1, nrec, reclen);
  // The same valid key as before, so the refusal comes from the target, which was opened for
  // reading.
  INFSRT(user, other, keys, st);
  EXPECT_EQ(st, -2);
  int32_t out = define("copy", {}, user);
  // An unknown item gives -1, an empty key list -2.
  INFSRT(user, out, Fstr("NOSUCHITEM"), st);
  EXPECT_EQ(st, -1);
  INFSRT(user, out, Fstr(""), st);
  EXPECT_EQ(st, -2);
  INFCLS(out);
  INFCLS(user);
  INFCLS(other);
}

TEST_F(Qiro, TwoKeysAndTextKeys) {
  // NAME is character text and NUM an integer held as text, so this sort compares no binary
  // fields.
  const Def name8 = {2, 8, 8, -1, 4, 0, -1, -1, -1, -1, 0};
  const Def num6 = {3, 6, 6, 0, 4, 0, -1, -1, -1, -1, 0};
  int32_t in = define("streets", {{"NAME", name8}, {"NUM", num6}});
  put(in, 1, Rec().t("oak", 8).t("    12", 6));
  put(in, 2, Rec().t("elm", 8).t("     3", 6));
  put(in, 3, Rec().t("oak", 8).t("     2", 6));
  put(in, 4, Rec().t("ash", 8).t("   100", 6));
  int32_t out = define("sorted", {}, in), st = 1;
  // The first key leads; the second name starts at the 17th character, behind NAME and its
  // padding.
  Ftext<32> keys("NAME            NUM");
  INFSRT(in, out, keys, st);
  ASSERT_EQ(st, 0);
  std::vector<double> nums;
  for (int32_t r = 1; r <= 4; ++r) nums.push_back(value(out, r, "NUM"));
  // ash, elm, then the two oaks; only between these does NUM decide, putting 2 before 12.
  EXPECT_EQ(nums, (std::vector<double>{100, 3, 2, 12}));
  INFCLS(in);
  INFCLS(out);
}

TEST_F(Qiro, DirectoryFileAndErase) {
  for (const char* t : {"a.tab", "b.tab", "c.tab"}) INFCLS(define(t, {{"X", kInt}}));
  std::string dir = bytes("qiro/zem.dir");
  // A head of 16 bytes, then one record of 380 bytes for each table.
  ASSERT_EQ(dir.size(), 16u + 3 * 380);
  EXPECT_EQ(dir.substr(0, 4), "MFQD");
  const std::string first = dir.substr(16, 380);
  // The record begins with the table name in 32 characters, then the data file's name in 8. The
  // byte at offset 63 is the deleted flag.
  EXPECT_EQ(first.substr(0, 32), "a.tab" + std::string(27, ' '));
  EXPECT_EQ(first.substr(32, 8), "ZEM0001 ");
  EXPECT_EQ(first[63], 0);
  EXPECT_TRUE(exists("qiro/zem0002.dat"));

  int32_t st = 1;
  INFERS(Fstr("B.TAB"), Fstr(qdir()), Fstr("ZEM"), st);
  EXPECT_EQ(st, 0);
  EXPECT_FALSE(exists("qiro/zem0002.dat"));
  dir = bytes("qiro/zem.dir");
  EXPECT_EQ(dir[16 + 380 + 63], 1);  // the record is marked deleted
  int32_t nrec = 0, reclen = 0;
  EXPECT_EQ(open("b.tab", 1, nrec, reclen), -1);
  // Its slot and number serve the next table.
  INFCLS(define("d.tab", {{"X", kInt}}));
  EXPECT_TRUE(exists("qiro/zem0002.dat"));
  EXPECT_EQ(bytes("qiro/zem.dir").size(), 16u + 3 * 380);
  // Defining an existing table replaces it once closed.
  int32_t h = define("a.tab", {{"Y", kDouble}});
  // While the new definition is still open, the name leads to the old table with its records of 4
  // bytes.
  EXPECT_GT(open("a.tab", 1, nrec, reclen), 0);
  EXPECT_EQ(reclen, 4);
  INFCLS(h);
  h = open("a.tab", 1, nrec, reclen);
  EXPECT_EQ(reclen, 8);
  INFCLS(h);
  // The session's handles run out at the limit.
  std::vector<int32_t> hs;
  for (int i = 0; i < kMaxHandles; ++i) hs.push_back(open("c.tab", 1, nrec, reclen));
  EXPECT_EQ(open("c.tab", 1, nrec, reclen), -1);
  for (int32_t x : hs) INFCLS(x);
}

TEST_F(Qiro, RawDataFileAttached) {
  // SALVIN's way: the data file first, the table defined over it afterwards.
  int32_t unit = 0, st = 1;
  ICREAT(unit, Fstr(at("pat.raw")), 8, st);
  ASSERT_EQ(st, 0);
  for (int32_t n = 1; n <= 4; ++n) {
    auto w = Rec().i(n).f(n * 0.5f).words();
    IWRITE(unit, n, w.data(), 8, st);
    ASSERT_EQ(st, 0);
  }
  auto w = Rec().i(1).f(0).words();
  // The length passed must equal the record length the file was created with: 7 against 8 is
  // refused.
  IWRITE(unit, 1, w.data(), 7, st);
  EXPECT_EQ(st, -2);
  ICLOSE(unit, st);
  ASSERT_EQ(st, 0);
  int32_t h = define("pts.pat", {{"N", kInt}, {"V", kSingle}});
  // Attaching moves the data file into the table, so it is gone from its old place. The table's 4
  // records come from it without a single INFPUT.
  INFXTN(h, Fstr(at("pat.raw")), st);
  ASSERT_EQ(st, 0);
  EXPECT_FALSE(exists("pat.raw"));
  INFCLS(h);
  int32_t nrec = 0, reclen = 0;
  h = open("pts.pat", 1, nrec, reclen);
  EXPECT_EQ(nrec, 4);
  EXPECT_EQ(value(h, 3, "V"), 1.5);
  INFCLS(h);

  // A record length that does not match the table's.
  ICREAT(unit, Fstr(at("short.raw")), 4, st);
  IWRITE(unit, 1, w.data(), 4, st);
  ICLOSE(unit, st);
  h = define("other.pat", {{"N", kInt}, {"V", kSingle}});
  INFXTN(h, Fstr(at("short.raw")), st);
  EXPECT_EQ(st, -2);
  INFXTN(h, Fstr(at("none.raw")), st);
  EXPECT_EQ(st, -1);
  INFCLS(h);
}

TEST_F(Qiro, TablesOfACoverageBeingBuiltWaitForIt) {
  int32_t st = 1;
  COVCRE(Fstr(at("pts")), kCovNew, st);
  PUTPNT(1, 0, 0);
  COVCLS();
  int32_t h = define("pts.pat", {{"N", kInt}});
  put(h, 1, Rec().i(1));
  INFCLS(h);
  EXPECT_FALSE(exists("qiro/zem.dir"));  // not in the directory yet
  int32_t nrec = 0, reclen = 0;
  h = open("pts.pat", 1, nrec, reclen);  // but this process finds it
  EXPECT_EQ(nrec, 1);
  INFCLS(h);
  // EXTCOV completes the coverage, and with that its waiting table is entered in the directory
  // file.
  EXTCOV(Fstr(at("pts")), kExtBndTic, st);
  ASSERT_EQ(st, 0);
  EXPECT_TRUE(exists("qiro/zem.dir"));
  h = open("pts.pat", 1, nrec, reclen);
  EXPECT_GT(h, 0);
  INFCLS(h);
}

TEST_F(Qiro, ScratchTableRenamedOverTheOldOne) {
  int32_t st = 1;
  COVCRE(Fstr(at("net")), kCovNew, st);
  PUTLIN(1, 0, nullptr);
  COVCLS();
  // The coverage is completed before its tables are defined, so they do not wait for it as in the
  // test above.
  EXTCOV(Fstr(at("net")), kExtBndTic, st);
  int32_t old = define("net.secrail", {{"OLD", kInt}});
  INFCLS(old);
  Ftext<32> scratch;
  int32_t h = 0;
  // The scratch table has the name of the final one plus a dollar sign and an ending, and comes
  // back open and without items.
  INFCST(Fstr(at("net")), Fstr("secrail"), scratch, h, st);
  ASSERT_EQ(st, 0);
  EXPECT_EQ(scratch.str().substr(0, 12), "net.secrail$");
  INFADI(h, Fstr("NEW"), Fstr(""), Fstr(""), kInt.data(), kAddLast, st);
  INFCLS(h);
  // The new table takes over the name, and the one that held it is dropped; the item NEW found
  // below shows which of the two is left.
  INFRNF(scratch, Fstr("net.secrail"), Fstr(qdir()), Fstr("ZEM"), st);
  EXPECT_EQ(st, 0);
  int32_t nrec = 0, reclen = 0, desc[kItemDesc], found = 0;
  h = open("net.secrail", 1, nrec, reclen);
  ASSERT_GT(h, 0);
  INFEXI(h, Fstr("NEW"), 3, desc, found);
  EXPECT_EQ(found, 1);
  INFCLS(h);
  EXPECT_LT(open(scratch.str(), 1, nrec, reclen), 0);
  INFRNF(Fstr("nothing"), Fstr("x"), Fstr(qdir()), Fstr("ZEM"), st);
  EXPECT_EQ(st, -1);
  // The old table's file went with it: two coverage tables and the section table remain.
  int n = 0;
  // rfind from position 0 is a test for a prefix; "zem0" matches the numbered data files but not
  // zem.dir.
  for (auto& e : entries("qiro")) n += e.rfind("zem0", 0) == 0;
  EXPECT_EQ(n, 3);
}

TEST(MofeatIndex, SortedIndex) {
  int32_t ix = 0, st = 1, found = 0, recno = 0;
  MTCRE(ix, st);
  ASSERT_EQ(st, 0);
  MTADD(ix, 7.0, 3, st);
  MTADD(ix, 7.0, 9, st);  // the first record number stays
  MTADD(ix, -1.5, 4, st);
  // MTSEEK sets the position and MTNEXT reads the record number there, so the two calls go
  // together.
  MTSEEK(ix, 7.0, found);
  MTNEXT(ix, recno);
  EXPECT_EQ(found, 1);
  EXPECT_EQ(recno, 3);
  // 8.0 lies above both keys, so nothing is left to read and the record number is 0.
  MTSEEK(ix, 8.0, found);
  MTNEXT(ix, recno);
  EXPECT_EQ(found, 0);
  EXPECT_EQ(recno, 0);
  MTCLS(ix);
  MTADD(ix, 1.0, 1, st);
  EXPECT_EQ(st, -1);
}

}  // namespace
