// Quoted strings behind reserved symbols, and the special-character settings.
#include <gtest/gtest.h>

#include <string>

#include "qex/core.h"
#include "qex/quote.h"
#include "qex/strpool.h"
#include "raw_fixture.h"

namespace {

using namespace qex;

// The tests swap quoted strings for "$$$" symbols with hide() and reverse that with put_back().
// The strings themselves wait in the shared string pool, so a symbol has a text only while its
// handle is in use. RawTest sets the pool up again and applies special-character code 1 before
// each test.
class QexQuote : public qextest::RawTest {
 protected:
  // Hides the quoted strings of the text; the hidden text, status out.
  std::string hide(const std::string& text, int32_t lenient, int32_t* status = nullptr, int32_t cap = kLineMax) {
    // The call rewrites the field and its length in place, so buf_ supplies the full width cap and
    // the result is cut from it by the returned length.
    buf_.assign(static_cast<size_t>(cap), ' ');
    Fstr f(buf_.data(), cap);
    f.set(text);
    int32_t length = static_cast<int32_t>(text.size()), st = 0;
    QEXCRV(f, length, lenient, st);
    if (status) *status = st;
    return buf_.substr(0, static_cast<size_t>(length));
  }
  std::string put_back(const std::string& text, int32_t release, int32_t* status = nullptr, int32_t cap = kLineMax) {
    buf_.assign(static_cast<size_t>(cap), ' ');
    Fstr f(buf_.data(), cap);
    f.set(text);
    int32_t length = static_cast<int32_t>(text.size()), st = 0;
    QEXRRV(f, length, release, st);
    if (status) *status = st;
    return buf_.substr(0, static_cast<size_t>(length));
  }
  std::string buf_;
};

TEST_F(QexQuote, HideAndPutBack) {
  int32_t first = 0;
  strnew(first);
  strrel(first);  // the next handle the pool gives out
  // The doubled quote in 'it''s' does not end the string, so the line holds two strings and takes
  // two consecutive handles.
  std::string h = hide("copy 'a b' to 'it''s' now", 1);
  char want[64];
  std::snprintf(want, sizeof want, "copy $$$%05d to $$$%05d now", first, first + 1);
  EXPECT_EQ(h, want);
  EXPECT_EQ(strview(first), "'a b'");
  EXPECT_EQ(put_back(h, 1), "copy 'a b' to 'it''s' now");
  EXPECT_FALSE(core().pool.in_use(first));
  EXPECT_FALSE(core().pool.in_use(first + 1));
}

TEST_F(QexQuote, UnclosedQuotes) {
  int32_t st = 0;
  std::string h = hide("a 'b' 'c", 1, &st);
  EXPECT_EQ(st, 0);
  EXPECT_EQ(h.substr(0, 5), "a $$$");
  // The symbol for 'b' fills positions 2 to 9 (three dollar signs, five digits), so the untouched
  // tail starts at 10.
  EXPECT_EQ(h.substr(10), " 'c");
  h = hide("x 'open", 1, &st);
  EXPECT_EQ(st, 0);
  EXPECT_EQ(h, "x 'open");
  testing::internal::CaptureStdout();
  hide("x 'open", 0, &st);
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(st, -1);
  EXPECT_EQ(out, "QEX ERROR - Unclosed quoted string\n");
}

TEST_F(QexQuote, ReleaseWaitsForTheLastOccurrence) {
  std::string h = hide("'q'", 1);
  std::string twice = h + " and " + h;
  int32_t handle = 0;
  std::string name = h;
  SYMQSC(Fstr(name), 8, handle);
  ASSERT_NE(handle, 0);
  // If the first occurrence freed the text, the second would come back empty.
  EXPECT_EQ(put_back(twice, 1), "'q' and 'q'");
  EXPECT_FALSE(core().pool.in_use(handle));
  // A symbol whose text is gone is dropped from the line; other "$$$" texts stay.
  EXPECT_EQ(put_back("a " + h + " b $$$x $$$12a45", 1), "a  b $$$x $$$12a45");
}

TEST_F(QexQuote, FieldsTooSmall) {
  int32_t st = 0;
  testing::internal::CaptureStdout();
  // Even an empty quoted string needs an eight-character symbol, which cannot fit a field of 4.
  hide("''", 1, &st, 4);
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(st, -1);
  EXPECT_EQ(out, "QEX ERROR - Error storing quoted string\n");
  std::string h = hide("'a long quoted text'", 1);
  testing::internal::CaptureStdout();
  // The symbol fits the field of 10, but its 20-character text does not.
  put_back(h, 0, &st, 10);
  out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(st, -1);
  EXPECT_EQ(out, "QEX ERROR - Error restoring quoted string\n");
}

TEST_F(QexQuote, SpecialCharacterSettings) {
  SpecialChars& c = core().chars;
  EXPECT_EQ(c.functions.first(), "[");
  EXPECT_TRUE(c.brackets);
  int32_t two = 2, zero = 0, three = 3, eight = 8;
  QEXENV(two, Fstr(""), zero, Fstr(""), zero);
  EXPECT_EQ(c.functions.first(), "(+");
  EXPECT_EQ(c.functions.second(), "+)");
  EXPECT_FALSE(c.brackets);
  // Code 3 takes the delimiters from the caller, each with its length.
  QEXENV(three, Fstr("<<"), 2, Fstr("]"), 1);
  EXPECT_TRUE(c.brackets);
  QEXENV(eight, Fstr("|"), 1, Fstr(""), zero);
  EXPECT_EQ(c.separator.first(), "|");
  testing::internal::CaptureStdout();
  // Code 0 lists the settings; the delimiters from code 3 and the separator from code 8 must both
  // show.
  QEXENV(zero, Fstr(""), zero, Fstr(""), zero);
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out,
            "Function delimiters    << ]\n"
            "Inline expansion       {! !}\n"
            "Command repetition     (! !)\n"
            "QEX suppression        ~\n"
            "Line continuation      ~\n"
            "Line separation        |\n"
            "Variable substitution  %\n");
  EXPECT_EXIT((qextest::to_stderr(), QEXENV(10, Fstr(""), zero, Fstr(""), zero)), testing::ExitedWithCode(1),
              "Invalid CODE \\(QEXENV\\)");
}

}  // namespace
