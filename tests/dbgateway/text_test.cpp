// The gateway's texts: case folding around quoted literals and double-byte characters, SQL
// quoting, date texts, connect texts at their limits, blob locators, blob file names and the
// blob file channels.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "dbgateway/tbx.h"
#include "dbgateway/text.h"
#include "gateway.h"
#include "mobase/base.h"

namespace {

// One text and its two expected foldings; the rows show that lowering and uppercasing treat quotes
// differently.
struct FoldCase {
  const char* in;
  int code_page;
  const char* lower;
  const char* upper;
};

TEST(GatewayText, FoldingKeepsQuotedLiteralsAndSecondBytes) {
  // Lowering leaves text inside single or double quotes as it is, while uppercasing folds it too:
  // 'Ab''c' stays in the first and becomes 'AB''C' in the second. A doubled quote does not end the
  // literal, the other kind of quote inside one is ordinary text, and an unclosed quote protects
  // everything to the end of the text.
  const FoldCase cases[] = {
      {"SELECT * FROM T WHERE A = 'Ab''c'", 0, "select * from t where a = 'Ab''c'", "SELECT * FROM T WHERE A = 'AB''C'"},
      {"SELECT \"Mixed\" FROM Tab", 0, "select \"Mixed\" from tab", "SELECT \"MIXED\" FROM TAB"},
      {"X = 'It''s' AND \"Q\"\"Q\" = Y", 0, "x = 'It''s' and \"Q\"\"Q\" = y", "X = 'IT''S' AND \"Q\"\"Q\" = Y"},
      {"'A\"B' C \"D'E\" F", 0, "'A\"B' c \"D'E\" f", "'A\"B' C \"D'E\" F"},
      {"A 'B", 0, "a 'B", "A 'B"},
      {"''X", 0, "''x", "''X"},
      // Code page 22: bytes 128-159 and 224-234 begin a double-byte character.
      {"\x82" "AB", 22, "\x82" "Ab", "\x82" "AB"},
      {"\xE0" "Za", 22, "\xE0" "Za", "\xE0" "ZA"},
      {"\xA0" "AB", 22, "\xA0" "ab", "\xA0" "AB"},
      {"\xEB" "AB", 22, "\xEB" "ab", "\xEB" "AB"},
      {"\x9F" "q'X'", 22, "\x9F" "q'X'", "\x9F" "q'X'"},
      // Code pages 12 and 13: any byte above 127 begins one; ASCII bytes stand alone.
      {"\xB0" "AB", 13, "\xB0" "Ab", "\xB0" "AB"},
      {"a,B 'C'", 12, "a,b 'C'", "A,B 'C'"},
      {"\xB0", 12, "\xB0", "\xB0"},
      // A single-byte code page folds the letter after any byte.
      {"\x82" "AB", 0, "\x82" "ab", "\x82" "AB"},
  };
  for (const FoldCase& c : cases) {
    // Folding works in place, so each direction needs its own copy of the input.
    std::string lo = c.in, up = c.in;
    tbx_lower_cp(lo.data(), c.code_page);
    tbx_upper_cp(up.data(), c.code_page);
    EXPECT_EQ(lo, c.lower) << c.in << " in code page " << c.code_page;
    EXPECT_EQ(up, c.upper) << c.in << " in code page " << c.code_page;
  }
  std::string plain = "MyDB";
  tbx_lower(plain.data());
  EXPECT_EQ(plain, "mydb");
}

TEST(GatewayText, SqlQuoting) {
  // Quotes are put on only when the text holds a quote or begins with a blank; an inner blank or
  // an empty text changes nothing. Each inner quote is doubled before the outer pair is added, so
  // a text of two quotes becomes 2 * 2 + 2 = 6.
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {{"O'Brien", "'O''Brien'"}, {" lead", "' lead'"}, {"plain", "plain"}, {"", ""},
               {"''", "''''''"},          {"a b", "a b"},        {"'", "''''"}};
  for (const Case& c : cases) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%s", c.in);
    EXPECT_EQ(tbx_sql_quote(buf, sizeof buf), 0);
    EXPECT_STREQ(buf, c.out) << c.in;
  }
  // The quoted form takes 10 characters and the terminator, more than the 8 bytes here. The call
  // must refuse before it changes anything, because the buffer is both input and output.
  char small[8] = "O'Brien";
  EXPECT_EQ(tbx_sql_quote(small, sizeof small), -1);
  EXPECT_STREQ(small, "O'Brien");

  // A blank-padded field has no terminator: the trailing blanks are not part of the value, and the
  // quoted form may fill the field to its last byte. Ten bytes therefore just suffice and nine do
  // not. Status starts at 1 so that the 0 is known to come from the call.
  char field[10];
  std::memcpy(field, "O'Brien   ", 10);
  int32_t status = 1;
  tbx_sql_quote_F(Fstr(field, 10), status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(std::string(field, 10), "'O''Brien'");
  char narrow[9];
  std::memcpy(narrow, "O'Brien  ", 9);
  tbx_sql_quote_F(Fstr(narrow, 9), status);
  EXPECT_EQ(status, -1);
  EXPECT_EQ(std::string(narrow, 9), "O'Brien  ");

  EXPECT_STREQ(tbx_skip_blanks(" \t x "), "x ");
  char t[] = "abc   ";
  tbx_trim(t);
  EXPECT_STREQ(t, "abc");
}

TEST(GatewayText, DateTextAndNumber) {
  // The year is written as its distance from 1900, with at least two digits: 2005 gives 105, 1900
  // gives 00, and 1850 gives -50, whose sign after the separator makes "--50". A fraction of a day
  // is dropped. The text starts as "x" to show that a refused number empties it.
  struct Case {
    double number;
    int32_t status;
    const char* text;
  } to_text[] = {
      {19970305, 0, "05-MAR-97"}, {20051231, 0, "31-DEC-105"}, {19000101, 0, "01-JAN-00"},
      {18500115, 0, "15-JAN--50"}, {19970305.75, 0, "05-MAR-97"}, {19971305, -1, ""},
      {19970005, -1, ""},         {19970300, -1, ""},            {19970332, -1, ""},
      {-19970305, -1, ""},
  };
  for (const Case& c : to_text) {
    char text[16] = "x";
    EXPECT_EQ(tbx_date_text(c.number, text), c.status) << c.number;
    EXPECT_STREQ(text, c.text) << c.number;
  }
  // The way back takes "/" as well as "-" and ignores trailing blanks, but wants two digits for
  // the day and the month in capitals.
  struct Back {
    const char* text;
    int32_t status;
    double number;
  } to_number[] = {
      {"05-MAR-97", 0, 19970305}, {"31-DEC-105", 0, 20051231}, {"15-JAN--50", 0, 18500115},
      {"05/MAR/97", 0, 19970305}, {"05-MAR-97   ", 0, 19970305}, {"05-mar-97", -1, 0},
      {"", -1, 0},                {"05-XYZ-97", -1, 0},         {"5-MAR-97", -1, 0},
      {"05-MAR-", -1, 0},         {"05-MAR-9x", -1, 0},
      // Only the first 15 characters are read.
      {"05-MAR-97      X", 0, 19970305},
  };
  for (const Back& b : to_number) {
    // Starts at -1 so that the 0 expected after a failure must have been written by the call.
    double n = -1;
    EXPECT_EQ(tbx_date_number(b.text, n), b.status) << b.text;
    EXPECT_EQ(n, b.number) << b.text;
  }
}

TEST(GatewayText, DatesInTheDefaultFormat) {
  int32_t status = 0;
  BASEINIT(status);
  EXPECT_EQ(tbx_date_format(19990131), "1999-01-31");
  EXPECT_EQ(tbx_date_parse("2005-03-05"), 20050305);
  // These two return no status: an impossible month formats as an empty text, and a text in
  // another format parses as 0.
  EXPECT_EQ(tbx_date_format(19991301), "");
  EXPECT_EQ(tbx_date_parse("05-MAR-97"), 0);
}

TEST(GatewayText, ConnectTextAtItsLimits) {
  // With its newline this field takes 321 characters, so three of them bring the text to 963,
  // close to the limit that the cases below probe.
  const std::string f320(320, 'a');
  // The first field is the name and the second the path; the others are joined into the connect
  // text, each followed by a newline, so "file.db" alone gives 8. Refused are a single field, nine
  // fields, an empty name, a name of 32 characters and a path of 128.
  struct Case {
    std::vector<std::string> fields;
    int32_t status;
    size_t length;       // of the connect text
    bool ends_in_newline;
  } cases[] = {
      {{"db", "srv"}, 0, 0, false},
      {{"db", "srv", "file.db"}, 0, 8, true},
      {{"db", "srv", "file.db", "x", "y"}, 0, 12, true},
      // 321 + 321 + 321, then 60 characters bring the text to 1023: kept, but no room for the
      // newline and the text's end.
      {{"db", "srv", f320, f320, f320, std::string(60, 'b')}, 0, 1023, false},
      // 61 would bring it to 1024: left out; its newline is still put on.
      {{"db", "srv", f320, f320, f320, std::string(61, 'b')}, 0, 964, true},
      // From 1021 characters, "xxx" is left out and its newline appended (1022).
      {{"db", "srv", f320, f320, f320, std::string(57, 'b'), "xxx"}, 0, 1022, true},
      // From 1021, "xx" reaches 1023 and takes the last room.
      {{"db", "srv", f320, f320, f320, std::string(57, 'b'), "xx"}, 0, 1023, false},
      {{"db"}, -1, 0, false},
      {{"db", "srv", "1", "2", "3", "4", "5", "6", "7"}, -1, 0, false},
      {{std::string(32, 'n'), "srv"}, -1, 0, false},
      {{"", "srv"}, -1, 0, false},
      {{"db", std::string(128, 'p')}, -1, 0, false},
  };
  for (const Case& c : cases) {
    CsaConnectRequest r;
    std::string why;
    EXPECT_EQ(tbx_connect_request(c.fields, r, why), c.status) << c.fields.size() << " fields";
    // A refused request must give a reason; its other members are not looked at.
    if (c.status != 0) {
      EXPECT_FALSE(why.empty());
      continue;
    }
    EXPECT_EQ(r.text.size(), c.length) << c.fields.size() << " fields";
    EXPECT_EQ(!r.text.empty() && r.text.back() == '\n', c.ends_in_newline);
  }
  CsaConnectRequest r;
  std::string why;
  // The name is lowered, while the path keeps its spelling.
  ASSERT_EQ(tbx_connect_request({"My_DB", "/x/srv", "a", "b"}, r, why), 0);
  EXPECT_EQ(r.name, "my_db");
  EXPECT_EQ(r.path, "/x/srv");
  EXPECT_EQ(r.text, "a\nb\n");
}

TEST(GatewayText, BlobLocatorsAndFileNames) {
  // A locator is three lines: directory, name and extension, each ended by a newline even when
  // empty. Kinds 0 and 1 set the extension to txb and byb whatever the value says, kind 2 takes
  // the value's own, and kind 5 leaves it empty. Only the last dot splits, so "b.c.tif" has the
  // name "b.c".
  struct Case {
    const char* value;
    int kind;
    const char* locator;
  } cases[] = {
      {"/d/x/file.txt", 0, "/d/x\nfile\ntxb\n"}, {"file", 1, "\nfile\nbyb\n"}, {"a/b.c.tif", 2, "a\nb.c\ntif\n"},
      {"dir/", 2, "dir\n\n\n"},                  {"", 0, "\n\ntxb\n"},         {"x.y", 5, "\nx\n\n"},
  };
  for (const Case& c : cases) {
    char loc[132];
    EXPECT_EQ(tbx_blob_locator(loc, sizeof loc, c.value, c.kind), 0);
    EXPECT_STREQ(loc, c.locator) << c.value;
  }
  char tiny[8];
  EXPECT_EQ(tbx_blob_locator(tiny, sizeof tiny, "/a/long/name.txt", 0), -1);

  gwtest::TempDir dir;
  // An empty name in the locator falls back to "blob".
  const std::string loc = dir.path() + "\n\ntxb\n";
  char name[256];
  ASSERT_EQ(tbx_blob_file_name(loc.c_str(), name, sizeof name, 0), 0);
  EXPECT_EQ(std::string(name), dir / "blob0.txb");
  // Taking number 0 makes the next call move on to 1. With the last argument 1, no number is added
  // and an existing file is not looked for.
  std::ofstream(dir / "blob0.txb") << "x";
  ASSERT_EQ(tbx_blob_file_name(loc.c_str(), name, sizeof name, 0), 0);
  EXPECT_EQ(std::string(name), dir / "blob1.txb");
  ASSERT_EQ(tbx_blob_file_name(loc.c_str(), name, sizeof name, 1), 0);
  EXPECT_EQ(std::string(name), dir / "blob.txb");
  const std::string noext = dir.path() + "\npic\n\n";
  ASSERT_EQ(tbx_blob_file_name(noext.c_str(), name, sizeof name, 0), 0);
  EXPECT_EQ(std::string(name), dir / "pic0");
  // A text that is not a locator is no error: the status is 0 and the name comes back empty.
  ASSERT_EQ(tbx_blob_file_name("no newlines", name, sizeof name, 0), 0);
  EXPECT_STREQ(name, "");
  ASSERT_EQ(tbx_blob_file_name("relative\nb\nbyb\n", name, sizeof name, 1), 0);
  EXPECT_STREQ(name, "relative/b.byb");

  // Exclusive creation: a number another process took is passed over, never overwritten.
  tbx_blob_reset();
  int32_t channel = -1, status = 1;
  char message[kBlobMessage];
  // Getting blob1 here also shows that the naming calls above created no file, or that number
  // would be taken.
  tbx_blob_create(loc.c_str(), 0, 1, channel, name, sizeof name, status, message);
  ASSERT_EQ(status, 0) << message;
  EXPECT_EQ(std::string(name), dir / "blob1.txb");
  tbx_blob_close(channel);
  std::ofstream(dir / "blob.txb") << "keep";
  // With the exact name there is no other number to try, so the existing file makes the call fail,
  // and its content must survive.
  tbx_blob_create(loc.c_str(), 1, 1, channel, name, sizeof name, status, message);
  EXPECT_EQ(status, -2);
  EXPECT_NE(std::string(message).find("Error creating file: " + (dir / "blob.txb") + " (blobcrC)"), std::string::npos);
  EXPECT_EQ(gwtest::run_tool({"cat", dir / "blob.txb"}), "keep");
}

TEST(GatewayText, BlobChannels) {
  tbx_blob_reset();
  gwtest::TempDir dir;
  const std::string f = dir / "b.byb";
  int32_t ch = -1, status = 1;
  int64_t count = 0, length = 0;
  char msg[kBlobMessage];

  blobcrC(ch, f.c_str(), 1, status, msg);
  ASSERT_EQ(status, 0) << msg;
  char data[] = "0123456789";
  // The arguments after the channel are the offset, the action (1 writes, 2 reads), the buffer and
  // the length; count returns the bytes moved.
  blobxfC(ch, 0, 1, data, 10, count, status, msg);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(count, 10);
  tbx_blob_close(ch);

  // An existing file is never created again.
  int32_t again = -1;
  blobcrC(again, f.c_str(), 1, status, msg);
  EXPECT_EQ(status, -2);
  EXPECT_EQ(std::string(msg).rfind("Error creating file: " + f + " (blobcrC)", 0), 0u) << msg;

  blobopC(ch, f.c_str(), 1, 1, status, msg);
  ASSERT_EQ(status, 0);
  bloblnC(ch, length, status, msg);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(length, 10);
  char buf[100];
  blobxfC(ch, 4, 2, buf, 3, count, status, msg);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(std::string(buf, 3), "456");
  // Offset 0 does not go back to the start. The read of "456" left the position at 7, so only 3 of
  // the 10 bytes remain, and the short read reports -1 along with their count.
  blobxfC(ch, 0, 2, buf, 100, count, status, msg);
  EXPECT_EQ(status, -1);  // the end of the file
  EXPECT_EQ(count, 3);
  blobxfC(ch, 0, 1, buf, 1, count, status, msg);
  EXPECT_EQ(status, -4);
  EXPECT_STREQ(msg, "Attempt to write to a read only Blob (blobxfC)");
  blobxfC(ch, 0, 9, buf, 1, count, status, msg);
  EXPECT_EQ(status, -7);
  EXPECT_STREQ(msg, "Invalid action code (blobxfC)");
  // Channels run from 0 to 9, so 10 is out of range, whereas ch + 1 below is a valid number that
  // is not open; the two have separate statuses.
  blobxfC(10, 0, 2, buf, 1, count, status, msg);
  EXPECT_EQ(status, -2);
  EXPECT_STREQ(msg, "Invalid Blob channel number (blobxfC)");
  blobxfC(ch + 1, 0, 2, buf, 1, count, status, msg);
  EXPECT_EQ(status, -3);
  EXPECT_STREQ(msg, "Blob channel not open (blobxfC)");
  bloblnC(ch + 1, length, status, msg);
  EXPECT_EQ(status, -1);
  EXPECT_STREQ(msg, "Unable to get size of blob file (bloblnC)\n");
  tbx_blob_close(ch);
  // Closing a number out of range must do nothing, since the call has no status to report it.
  tbx_blob_close(-1);
  tbx_blob_close(10);

  blobopC(ch, (dir / "none").c_str(), 2, 1, status, msg);
  EXPECT_EQ(status, -3);
  // Only the beginning of the message is compared; what follows it is left open.
  EXPECT_EQ(std::string(msg).rfind("Error opening blob: " + (dir / "none") + " (blobopC)", 0), 0u) << msg;

  // Ten channels, then none.
  std::vector<int32_t> open;
  // All ten succeed only if the closed channels, the failed create and the failed open above left
  // none occupied.
  for (int i = 0; i < 10; ++i) {
    blobcrC(ch, (dir / ("f" + std::to_string(i))).c_str(), 0, status, msg);
    ASSERT_EQ(status, 0);
    open.push_back(ch);
  }
  blobcrC(ch, (dir / "g").c_str(), 0, status, msg);
  EXPECT_EQ(status, -1);
  EXPECT_STREQ(msg, "No free channels (blobcrC)");
  // The file exists, so the failure can come only from the channels, which creating and opening
  // share.
  blobopC(ch, f.c_str(), 1, 0, status, msg);
  EXPECT_EQ(status, -1);
  EXPECT_STREQ(msg, "No free channels (blobopC)");
  for (int32_t c : open) tbx_blob_close(c);

  // The two calls report in opposite senses: -1 means that the file exists but that a removal
  // failed, and 0 means that it is absent but that a removal succeeded.
  tbx_file_exists(f.c_str(), status);
  EXPECT_EQ(status, -1);
  tbx_file_remove(f.c_str(), status);
  EXPECT_EQ(status, 0);
  tbx_file_exists(f.c_str(), status);
  EXPECT_EQ(status, 0);
  tbx_file_remove(f.c_str(), status);
  EXPECT_EQ(status, -1);
}

// Environment references are substituted in paths users give, never in paths read back.
TEST(GatewayText, EnvironmentOnlyInUserPaths) {
  tbx_blob_reset();
  gwtest::TempDir dir;
  ::setenv("GWTEST_BLOBS", dir.path().c_str(), 1);
  ::unsetenv("GWTEST_UNSET");
  std::ofstream(dir / "x.txb") << "t";
  char out[512];
  ASSERT_EQ(tbx_user_path("$GWTEST_BLOBS/x.txb", out, sizeof out), 0);
  EXPECT_EQ(std::string(out), dir / "x.txb");
  ASSERT_EQ(tbx_user_path("${GWTEST_BLOBS}/x.txb", out, sizeof out), 0);
  EXPECT_EQ(std::string(out), dir / "x.txb");
  ASSERT_EQ(tbx_user_path("%GWTEST_BLOBS%/x.txb", out, sizeof out), 0);
  EXPECT_EQ(std::string(out), dir / "x.txb");
  // A reference to an unset variable stays in the path as written rather than becoming empty.
  ASSERT_EQ(tbx_user_path("/a/$GWTEST_UNSET/b", out, sizeof out), 0);
  EXPECT_STREQ(out, "/a/$GWTEST_UNSET/b");
  EXPECT_EQ(tbx_user_path("$GWTEST_BLOBS/x.txb", out, 8), -1);

  int32_t ch = -1, status = 0;
  char msg[kBlobMessage];
  blobopC(ch, "$GWTEST_BLOBS/x.txb", 1, 0, status, msg);
  EXPECT_EQ(status, -3) << "a stored path is used as it stands";
  // This 0 means not found, although x.txb exists in the directory that the variable names.
  tbx_file_exists("$GWTEST_BLOBS/x.txb", status);
  EXPECT_EQ(status, 0);

  char d[512], n[512], e[512];
  // Splitting does substitute the variable. The directory loses its final slash, the extension
  // keeps its dot, and the one size given holds for all three buffers.
  tbx_split_path("$GWTEST_BLOBS/x.txb", d, n, e, sizeof d);
  EXPECT_EQ(std::string(d), dir.path());
  EXPECT_STREQ(n, "x");
  EXPECT_STREQ(e, ".txb");
  tbx_split_path("/a/noext", d, n, e, sizeof d);
  EXPECT_STREQ(d, "/a");
  EXPECT_STREQ(n, "noext");
  EXPECT_STREQ(e, "");
}

}  // namespace
